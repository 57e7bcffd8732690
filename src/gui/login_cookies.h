// The cookies of the login window's browser, kept so that every run can send them: the files of a
// page that needs the sign-in then download too.
#pragma once

#include <QList>
#include <QNetworkCookie>
#include <vector>

#include "run/cookie.h"

namespace zandrel::gui {

// The browser's cookie as the run takes it. A host-only cookie has a domain without the leading
// "."; a cookie without path gets "/".
Cookie ToCookie(const QNetworkCookie& cookie);

class LoginCookies {
 public:
  // A cookie with the same name, domain and path replaces the one kept.
  void Add(const QNetworkCookie& cookie);
  void Remove(const QNetworkCookie& cookie);

  // The cookies kept, for the HTTP client and for the browser that loads a page in render mode.
  std::vector<Cookie> All() const;
  qsizetype Count() const { return cookies_.size(); }

 private:
  QList<QNetworkCookie> cookies_;
};

}  // namespace zandrel::gui
