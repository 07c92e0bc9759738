#include "platform/filewrite.h"

#include "platform/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

[[noreturn]] void refuse(const QString& path, const QString& reason)
{
    throw EFileError(QStringLiteral("ファイル %1 を作成できません: %2").arg(path, reason));
}

} // namespace

void WriteFileReplacing(const QString& path, const QByteArray& content)
{
    const QFileInfo target(path);
    if (target.isDir())
        refuse(path, QStringLiteral("フォルダです"));
    // The rename would get round a read-only file whose folder is writable.
    if (target.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        refuse(path, QString::fromLocal8Bit(std::strerror(errno)));

    // QSaveFile writes through a symbolic link to the file it names, copies the old file's
    // permissions to the new one and syncs it to the disk before the rename.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        refuse(path, file.errorString());
    if (file.write(content) != content.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        refuse(path, reason);
    }
    // The commit syncs too, but does not report a failed sync; the data must be on the disk
    // before the rename makes it the file.
    if (::fsync(file.handle()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        refuse(path, reason);
    }
    if (!file.commit())
        refuse(path, file.errorString());
}
