// The window's runs use the proxy the system's settings name, as the toolkit reads them; when the
// system names none, the environment's http_proxy, https_proxy and no_proxy count, as for every
// Linux program.
#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QString>

#include "run/fetch_settings.h"

namespace zandrel::gui {

// The proxy of the system's settings for requests to `address`.
void UseSystemProxy(FetchSettings& settings, const QString& address);

// The choice from the system's answer, in its order: the first HTTP or SOCKS 5 proxy (with its
// user name and password) as ProxyMode::Given; when the first entry says "no proxy", or none is
// one the client can speak, ProxyMode::Environment.
void ChooseProxy(FetchSettings& settings, const QList<QNetworkProxy>& proxies);

}  // namespace zandrel::gui
