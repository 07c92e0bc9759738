// The executable's path from the kernel's link /proc/self/exe.
#include "platform/modulepath.h"

#include "platform/filename.h"

#include <QCoreApplication>

#include <sys/stat.h>
#include <unistd.h>

QString GetModuleFileName()
{
    QByteArray path(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), size_t(path.size()));
        if (n < 0) {
            // No /proc: Qt's own idea of the executable, if there is an application object.
            return QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                : QString();
        }
        if (n < path.size()) {
            path.truncate(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // An executable replaced while it runs (a rebuild) is reported with this suffix; the file
    // of that name beside it is still the program's.
    static const QByteArray deleted = " (deleted)";
    struct stat st;
    if (path.endsWith(deleted) && lstat(path.constData(), &st) != 0)
        path.chop(deleted.size());
    // Kept byte for byte: a folder named in another encoding is still the folder.
    return DecodeFileName(path);
}
