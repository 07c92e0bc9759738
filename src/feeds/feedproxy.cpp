#include "feeds/feedproxy.h"

#include <QUrl>

namespace {

QString variable(const char* lower, const char* upper)
{
    QString value = qEnvironmentVariable(lower);
    if (value.isEmpty() && upper)
        value = qEnvironmentVariable(upper);
    return value.trimmed();
}

} // namespace

QNetworkProxy ProxyFromVariable(const QString& value)
{
    if (value.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QUrl url(value.contains(QLatin1String("://")) ? value
                                                        : QStringLiteral("http://") + value);
    const QString scheme = url.scheme();
    QNetworkProxy::ProxyType type = QNetworkProxy::HttpProxy;
    if (scheme.startsWith(QLatin1String("socks5")))
        type = QNetworkProxy::Socks5Proxy;
    else if (scheme != QLatin1String("http"))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    if (!url.isValid() || url.host().isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(type, url.host(),
                         quint16(url.port(type == QNetworkProxy::HttpProxy ? 80 : 1080)),
                         url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded));
}

bool BypassesProxy(const QString& noProxy, const QString& host)
{
    const QString name = host.toLower();
    for (QString entry : noProxy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry == QLatin1String("*"))
            return true;
        // "host:port": the port does not matter here; an IPv6 address keeps its colons.
        if (entry.count(QLatin1Char(':')) == 1)
            entry.truncate(entry.indexOf(QLatin1Char(':')));
        if (entry.startsWith(QLatin1Char('[')) && entry.endsWith(QLatin1Char(']')))
            entry = entry.mid(1, entry.size() - 2);
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (entry.isEmpty())
            continue;
        if (name == entry || name.endsWith(QLatin1Char('.') + entry))
            return true;
    }
    return false;
}

QList<QNetworkProxy> EnvironmentProxyFactory::queryProxy(const QNetworkProxyQuery& query)
{
    const QString scheme = query.protocolTag();
    QString value;
    if (scheme == QLatin1String("http"))
        value = variable("http_proxy", nullptr); // never HTTP_PROXY, which a CGI request can set
    else if (scheme == QLatin1String("https"))
        value = variable("https_proxy", "HTTPS_PROXY");
    const QNetworkProxy proxy = ProxyFromVariable(value);
    if (proxy.type() == QNetworkProxy::NoProxy
        || BypassesProxy(variable("no_proxy", "NO_PROXY"), query.peerHostName()))
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return {proxy};
}
