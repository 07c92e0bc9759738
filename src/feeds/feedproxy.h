// The proxies the environment names, as command-line tools read them: http_proxy for http
// addresses, https_proxy (or HTTPS_PROXY) for https, and no_proxy (or NO_PROXY) for the hosts
// reached directly. Only these variables: no desktop setting and no automatic discovery, which
// would ask the network where the proxy is.
#pragma once

#include <QNetworkProxyFactory>

class EnvironmentProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;
};

// The proxy in a variable's value ("http://user:password@host:port", "host:port",
// "socks5://host:port"); NoProxy when it is empty or does not read.
QNetworkProxy ProxyFromVariable(const QString& value);
// Whether no_proxy's value (names, ".suffixes", addresses, "*", separated by commas) lets host
// be reached directly.
bool BypassesProxy(const QString& noProxy, const QString& host);
