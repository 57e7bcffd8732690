# The Debian package (scripts/package.sh): cpack -G DEB over what cmake/install.cmake installs.
# The libraries the programs link come from dpkg-shlibdeps; the rest of what they need at run
# time is listed by hand.
set(CPACK_PACKAGE_NAME zandrel)
set(CPACK_PACKAGE_VENDOR "Zandrel")
set(CPACK_PACKAGE_CONTACT "Zandrel maintainers <maintainers@zandrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "copy a web page with everything it needs into a local folder")
set(CPACK_PACKAGE_DESCRIPTION
  "Zandrel copies one web page, with its stylesheets, scripts, images, fonts
and media, into a local folder and rewrites the references so that the copy
works offline. It comes as a desktop program (zandrel) with a login window
for pages behind a sign-in, a command-line program for scripts (zandrel-cli),
and a check that opens a saved copy in an embedded browser without the
network and lists what it misses (zandrel-check).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# https with verified certificates; the Chinese window texts; the SVG window icon (a Qt plugin,
# loaded at run time). The embedded browser's helper process comes with the libraries' own
# dependencies.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates, fonts-noto-cjk, libqt6svg6")
# The desktop's opener for the default browser; Wayland and other platforms.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-qpa-plugins")

include(CPack)
