#include "gui/login_cookies.h"

#include <QDateTime>

namespace zandrel::gui {

HttpCookie ToHttpCookie(const QNetworkCookie& cookie) {
  HttpCookie out;
  out.name = cookie.name().toStdString();
  out.value = cookie.value().toStdString();
  out.domain = cookie.domain().toStdString();
  out.path = cookie.path().isEmpty() ? std::string("/") : cookie.path().toStdString();
  out.secure = cookie.isSecure();
  out.httpOnly = cookie.isHttpOnly();
  out.expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
  return out;
}

void LoginCookies::Add(const QNetworkCookie& cookie) {
  Remove(cookie);
  cookies_.append(cookie);
}

void LoginCookies::Remove(const QNetworkCookie& cookie) {
  cookies_.removeIf([&](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
}

std::vector<HttpCookie> LoginCookies::ForHttpClient() const {
  std::vector<HttpCookie> out;
  out.reserve(static_cast<std::size_t>(cookies_.size()));
  for (const QNetworkCookie& cookie : cookies_) out.push_back(ToHttpCookie(cookie));
  return out;
}

std::vector<RenderCookie> LoginCookies::ForBrowser() const {
  std::vector<RenderCookie> out;
  out.reserve(static_cast<std::size_t>(cookies_.size()));
  for (const QNetworkCookie& cookie : cookies_) {
    HttpCookie kept = ToHttpCookie(cookie);
    out.push_back(RenderCookie{std::move(kept.domain), std::move(kept.path), kept.secure,
                               kept.httpOnly, kept.expires, std::move(kept.name),
                               std::move(kept.value)});
  }
  return out;
}

}  // namespace zandrel::gui
