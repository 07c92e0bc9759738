#include "desktop/xdgpaths.h"

namespace {

QString withoutTrailingSlashes(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString XdgConfigHome(const QString& xdgConfigHome, const QString& home)
{
    if (xdgConfigHome.startsWith(QLatin1Char('/')))
        return withoutTrailingSlashes(xdgConfigHome);
    if (home.startsWith(QLatin1Char('/')))
        return withoutTrailingSlashes(home) + QStringLiteral("/.config");
    return QString();
}
