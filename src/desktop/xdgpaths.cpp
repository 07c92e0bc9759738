#include "desktop/xdgpaths.h"

namespace {

QString withoutTrailingSlashes(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// A base directory: the variable's value when it is absolute, since a relative value is invalid
// and to be ignored, otherwise the folder under home.
QString xdgBaseFolder(const QString& value, const QString& home, QLatin1StringView underHome)
{
    if (value.startsWith(QLatin1Char('/')))
        return withoutTrailingSlashes(value);
    if (home.startsWith(QLatin1Char('/')))
        return withoutTrailingSlashes(home) + QLatin1Char('/') + underHome;
    return QString();
}

} // namespace

QString XdgConfigHome(const QString& xdgConfigHome, const QString& home)
{
    return xdgBaseFolder(xdgConfigHome, home, QLatin1StringView(".config"));
}

QString XdgCacheHome(const QString& xdgCacheHome, const QString& home)
{
    return xdgBaseFolder(xdgCacheHome, home, QLatin1StringView(".cache"));
}
