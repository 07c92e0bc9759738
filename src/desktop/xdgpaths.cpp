#include "desktop/xdgpaths.h"

#include "platform/filename.h"

#include <pwd.h>
#include <unistd.h>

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

QString HomeFolder()
{
    QString home = DecodeFileName(qgetenv("HOME"));
    if (home.startsWith(QLatin1Char('/')))
        return home;
    // The reentrant form: the settings store is also called on the scroll timer's thread.
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found
        || !found->pw_dir)
        return QString();
    return DecodeFileName(found->pw_dir);
}
