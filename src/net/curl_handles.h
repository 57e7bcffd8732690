// libcurl's handles as owning values: each frees itself with the call libcurl asks for, so no
// code path writes the cleanup out by hand. Only the client's own sources include this header;
// the public headers of net/ keep libcurl out.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace zandrel {

struct EasyHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiHandleDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ShareHandleDeleter {
  void operator()(CURLSH* handle) const { curl_share_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiHandleDeleter>;
using ShareHandle = std::unique_ptr<CURLSH, ShareHandleDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// A part of a parsed URL as text; "" when the part is missing.
std::string UrlPart(CURLU* url, CURLUPart part);

// Appends one line to a header list; throws std::bad_alloc when libcurl cannot.
void AppendHeader(HeaderList& list, const std::string& line);

// curl_global_init / curl_global_cleanup as an object. EnsureCurlGlobalInit keeps one in a
// function-local static; every fetcher calls it, so nobody else needs to.
class CurlGlobal {
 public:
  CurlGlobal();
  ~CurlGlobal();
  CurlGlobal(const CurlGlobal&) = delete;
  CurlGlobal& operator=(const CurlGlobal&) = delete;
};
void EnsureCurlGlobalInit();

}  // namespace zandrel
