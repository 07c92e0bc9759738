// Linked into every test: the settings store writes into a temporary folder of the test's own,
// removed when the test ends, never beside the test's executable where another test or a
// second run of the same test would find it.
#include "settings/inisettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

void useTemporaryIni()
{
    static QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder for the settings: %s\n",
                     qPrintable(folder.errorString()));
        std::exit(1);
    }
    SetIniFileName(folder.filePath(QCoreApplication::applicationName() + QStringLiteral(".INI")));
    // The journals of in-place writes too, rather than in the state folder of whoever runs it.
    qputenv("XDG_STATE_HOME", QFile::encodeName(folder.filePath(QStringLiteral("state"))));
    // And the feeds' cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder.filePath(QStringLiteral("cache"))));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(useTemporaryIni)
