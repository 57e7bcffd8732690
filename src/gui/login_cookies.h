// The cookies of the login window's browser, kept so that every run can send them: the files of a
// page that needs the sign-in then download too.
#pragma once

#include <QList>
#include <QNetworkCookie>
#include <vector>

#include "app/page_renderer.h"
#include "net/curl_fetcher.h"

namespace zandrel::gui {

// The browser's cookie as the HTTP client takes it. A host-only cookie has a domain without the
// leading "."; a cookie without path gets "/".
HttpCookie ToHttpCookie(const QNetworkCookie& cookie);

class LoginCookies {
 public:
  // A cookie with the same name, domain and path replaces the one kept.
  void Add(const QNetworkCookie& cookie);
  void Remove(const QNetworkCookie& cookie);

  std::vector<HttpCookie> ForHttpClient() const;
  // The same cookies for the browser that loads a page in render mode.
  std::vector<RenderCookie> ForBrowser() const;
  qsizetype Count() const { return cookies_.size(); }

 private:
  QList<QNetworkCookie> cookies_;
};

}  // namespace zandrel::gui
