#include "gui/system_proxy.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QUrl>

namespace zandrel::gui {

void UseSystemProxy(FetchSettings& settings, const QString& address) {
  ChooseProxy(settings,
              QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(address))));
  // The answer is for the page's host; the hosts the environment excludes go straight to their
  // servers for the page's other files too.
  if (settings.proxyMode != ProxyMode::Given) return;
  QByteArray excluded = qgetenv("no_proxy");
  if (excluded.isEmpty()) excluded = qgetenv("NO_PROXY");
  settings.noProxy = excluded.toStdString();
}

void ChooseProxy(FetchSettings& settings, const QList<QNetworkProxy>& proxies) {
  settings.proxyMode = ProxyMode::Environment;
  settings.proxy.clear();
  settings.noProxy.clear();
  for (const QNetworkProxy& proxy : proxies) {
    QString scheme;
    if (proxy.type() == QNetworkProxy::HttpProxy) {
      scheme = QStringLiteral("http");
    } else if (proxy.type() == QNetworkProxy::Socks5Proxy) {
      scheme = QStringLiteral("socks5h");  // host names are looked up by the proxy
    } else if (proxy.type() == QNetworkProxy::NoProxy) {
      return;
    } else {
      continue;  // a kind the client cannot speak (a caching-only or FTP proxy)
    }
    if (proxy.hostName().isEmpty()) continue;
    QUrl url;
    url.setScheme(scheme);
    url.setHost(proxy.hostName());
    if (proxy.port() != 0) url.setPort(proxy.port());
    url.setUserName(proxy.user());
    url.setPassword(proxy.password());
    settings.proxyMode = ProxyMode::Given;
    settings.proxy = url.toString(QUrl::FullyEncoded).toStdString();
    return;
  }
}

}  // namespace zandrel::gui
