/*
 * Keeps the login browser's cookies, at most one per name, domain and path, and turns them into
 * the run's Cookie only when asked.
 */
#include "gui/login_cookies.h"

#include <QDateTime>

namespace zandrel::gui {

Cookie ToCookie(const QNetworkCookie& cookie) {
  Cookie out;
  out.name = cookie.name().toStdString();
  out.value = cookie.value().toStdString();
  out.domain = cookie.domain().toStdString();
  out.path = cookie.path().isEmpty() ? std::string("/") : cookie.path().toStdString();
  out.secure = cookie.isSecure();
  out.httpOnly = cookie.isHttpOnly();
  // A session cookie gets expires 0; any other cookie gets its expiry in seconds since the epoch.
  out.expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
  return out;
}

void LoginCookies::Add(const QNetworkCookie& cookie) {
  // Dropping any cookie with the same identifier first makes a repeated add replace the kept
  // cookie instead of duplicating it.
  Remove(cookie);
  cookies_.append(cookie);
}

void LoginCookies::Remove(const QNetworkCookie& cookie) {
  cookies_.removeIf([&](const QNetworkCookie& kept) { return kept.hasSameIdentifier(cookie); });
}

std::vector<Cookie> LoginCookies::All() const {
  std::vector<Cookie> out;
  out.reserve(static_cast<std::size_t>(cookies_.size()));
  for (const QNetworkCookie& cookie : cookies_) out.push_back(ToCookie(cookie));
  return out;
}

}  // namespace zandrel::gui
