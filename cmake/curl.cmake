# The libcurl the programs link: `ZANDREL_CURL`, a target to link.
#
# With ZANDREL_CURL_SOURCE (Debian's source of the installed libcurl, patches applied, as
# scripts/curl_source.sh fetches it), a static libcurl of HTTP and HTTPS only is built from it and
# linked in. The shared libcurl of the distribution brings in some thirty libraries for protocols
# and features the programs never use (LDAP, RTMP, SSH, Kerberos, HTTP/2, brotli, zstd); loading
# and relocating them was most of the start-up of zandrel-cli, longer than the copy of a small
# page. The built one keeps what the programs use: HTTP and HTTPS on OpenSSL, proxies and their
# authentication, cookies with the public suffix list, international host names and compressed
# bodies, with the distribution's certificate store. The protocols that need no library of their
# own stay compiled in, though requests and redirects are limited to HTTP and HTTPS: a redirect
# to file:// or ftp:// is refused as a scheme not allowed, as with the distribution's libcurl,
# not as an address libcurl cannot read. Without ZANDREL_CURL_SOURCE, or when the
# folder is not there, the installed shared libcurl is linked.
set(ZANDREL_CURL_SOURCE "" CACHE PATH
    "Debian's curl source for a built-in libcurl (scripts/curl_source.sh); empty: the shared one")

if(ZANDREL_CURL_SOURCE AND EXISTS "${ZANDREL_CURL_SOURCE}/CMakeLists.txt"
   AND EXISTS "${ZANDREL_CURL_SOURCE}/include/curl/curl.h")
  include(ExternalProject)
  find_package(OpenSSL REQUIRED)
  find_package(ZLIB REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZANDREL_IDN2 REQUIRED IMPORTED_TARGET libidn2)
  pkg_check_modules(ZANDREL_PSL REQUIRED IMPORTED_TARGET libpsl)

  set(curl_build ${CMAKE_BINARY_DIR}/curl)
  set(curl_library ${curl_build}/lib/libcurl.a)
  ExternalProject_Add(
    zandrel_curl_build
    SOURCE_DIR ${ZANDREL_CURL_SOURCE}
    BINARY_DIR ${curl_build}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_POSITION_INDEPENDENT_CODE=ON
               -DBUILD_SHARED_LIBS=OFF
               -DBUILD_CURL_EXE=OFF
               -DBUILD_TESTING=OFF
               -DENABLE_MANUAL=OFF
               -DCURL_ENABLE_EXPORT_TARGET=OFF
               -DPICKY_COMPILER=OFF
               -DHTTP_ONLY=OFF
               -DCURL_DISABLE_LDAP=ON
               -DCURL_DISABLE_LDAPS=ON
               -DCURL_USE_LIBSSH2=OFF
               -DCURL_USE_LIBSSH=OFF
               -DCURL_USE_GSSAPI=OFF
               -DUSE_NGHTTP2=OFF
               -DCURL_BROTLI=OFF
               -DCURL_ZSTD=OFF
               -DCURL_USE_OPENSSL=ON
               -DCURL_ZLIB=ON
               -DUSE_LIBIDN2=ON
               -DCURL_USE_LIBPSL=ON
               -DENABLE_THREADED_RESOLVER=ON
               -DCURL_CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt
               -DCURL_CA_PATH=/etc/ssl/certs
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${curl_library}
    LOG_CONFIGURE ON
    LOG_BUILD ON
    LOG_OUTPUT_ON_FAILURE ON)

  # OpenSSL goes in too where its static libraries are installed (libssl-dev holds them):
  # relocating the shared libcrypto at start-up took longer than a small run's own work. Its
  # symbols are not exported, so a library that loads the shared OpenSSL (Qt's TLS plug-in)
  # keeps binding to that one. Like the built-in libcurl, it follows the installed package's
  # version at the next build.
  find_library(ZANDREL_SSL_STATIC NAMES libssl.a)
  find_library(ZANDREL_CRYPTO_STATIC NAMES libcrypto.a)
  if(ZANDREL_SSL_STATIC AND ZANDREL_CRYPTO_STATIC)
    set(curl_tls ${ZANDREL_SSL_STATIC} ${ZANDREL_CRYPTO_STATIC} ${CMAKE_DL_LIBS})
    set(curl_tls_note ", OpenSSL built in")
  else()
    set(curl_tls OpenSSL::SSL OpenSSL::Crypto)
    set(curl_tls_note "")
  endif()

  add_library(zandrel_curl INTERFACE)
  target_include_directories(zandrel_curl INTERFACE ${ZANDREL_CURL_SOURCE}/include)
  target_compile_definitions(zandrel_curl INTERFACE CURL_STATICLIB)
  target_link_libraries(
    zandrel_curl INTERFACE ${curl_library} ${curl_tls} ZLIB::ZLIB PkgConfig::ZANDREL_IDN2
                           PkgConfig::ZANDREL_PSL Threads::Threads)
  target_link_options(zandrel_curl INTERFACE "LINKER:--exclude-libs,libssl.a:libcrypto.a")
  add_dependencies(zandrel_curl zandrel_curl_build)
  set(ZANDREL_CURL zandrel_curl)
  message(STATUS "libcurl: built in, from ${ZANDREL_CURL_SOURCE}${curl_tls_note}")
else()
  find_package(CURL REQUIRED)
  set(ZANDREL_CURL CURL::libcurl)
  message(STATUS "libcurl: the installed shared library")
endif()
