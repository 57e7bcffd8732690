#include "net/curl_handles.h"

#include <new>
#include <stdexcept>

namespace zandrel {

std::string UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return "";
  const CurlText owned(text);
  return owned.get();
}

void AppendHeader(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) throw std::bad_alloc();
  // On success the list keeps its head (or, when it was empty, gets one).
  if (!list) list.reset(grown);
}

CurlGlobal::CurlGlobal() {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    throw std::runtime_error("curl_global_init failed");
  }
}

CurlGlobal::~CurlGlobal() { curl_global_cleanup(); }

void EnsureCurlGlobalInit() { static CurlGlobal global; }

}  // namespace zandrel
