#include "feeds/feedcache.h"

#include "platform/filename.h"
#include "platform/filewrite.h"
#include "types/errors.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first line of every cache file; a file that does not start with it is not ours.
constexpr QByteArrayView Magic = "pimmsg feed copy 1\n";
// A validator longer than this is not kept (a header line is never that long in earnest).
constexpr qsizetype MaxValidator = 1024;

// The cache folder and its parent (pimmsg) are the user's own.
QString foreignCacheFolders(const QByteArray& folder)
{
    // Another user, or anyone who may write in them, could plant a link or a copy there.
    const QString foreign = FileWrite::foreignFolder(FileWrite::folderOf(folder));
    return foreign.isEmpty() ? FileWrite::foreignFolder(folder) : foreign;
}

// One header line "name value"; the value holds no line break and is not too long.
void appendField(QByteArray& out, QByteArrayView name, const QByteArray& value)
{
    if (!value.isEmpty() && value.size() <= MaxValidator && !value.contains('\n')
        && !value.contains('\r'))
        out += name.toByteArray() + ' ' + value + '\n';
}

bool parseCopy(const QByteArray& bytes, FeedCopy& copy)
{
    if (!bytes.startsWith(Magic))
        return false;
    qsizetype at = Magic.size();
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            return false;
        const QByteArray line = bytes.mid(at, end - at);
        at = end + 1;
        if (line.isEmpty())
            break;
        const qsizetype blank = line.indexOf(' ');
        const QByteArray name = line.left(blank);
        const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (name == "etag")
            copy.etag = value;
        else if (name == "last-modified")
            copy.lastModified = value;
        else if (name == "charset")
            copy.charset = value;
    }
    copy.bytes = bytes.mid(at);
    return true;
}

} // namespace

QString FeedCacheFile(const QString& folder, const QString& address)
{
    const QByteArray hash
        = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + QLatin1Char('/') + QString::fromLatin1(hash.left(32));
}

bool ReadFeedCopy(const QString& folder, const QString& address, qint64 maxBytes, FeedCopy& copy)
{
    if (folder.isEmpty() || !foreignCacheFolders(EncodeFileName(folder)).isEmpty())
        return false;
    const QByteArray path = EncodeFileName(FeedCacheFile(folder, address));
    struct stat st;
    // Our copies are never links: one found there was not put by us.
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
        return false;
    const int fd = FileWrite::openRegularForReading(path);
    if (fd < 0)
        return false;
    QByteArray bytes;
    const bool read = ::fstat(fd, &st) == 0 && st.st_uid == geteuid()
        && FileWrite::readWhole(fd, qsizetype(maxBytes) + 4 * MaxValidator, bytes);
    ::close(fd);
    FeedCopy parsed;
    if (!read || !parseCopy(bytes, parsed) || parsed.bytes.size() > maxBytes)
        return false;
    copy = std::move(parsed);
    return true;
}

QString WriteFeedCopy(const QString& folder, const QString& address, const FeedCopy& copy)
{
    if (folder.isEmpty())
        return QCoreApplication::translate("FeedCache", "キャッシュのフォルダがありません");
    const QByteArray native = EncodeFileName(folder);
    if (!FileWrite::makeOwnFolders(native))
        return QCoreApplication::translate("FeedCache", "フォルダ %1 を作成できません: %2")
            .arg(PrintableFileName(folder), QString::fromLocal8Bit(std::strerror(errno)));
    QString foreign = foreignCacheFolders(native);
    if (!foreign.isEmpty())
        return foreign;
    QByteArray content(Magic.toByteArray());
    appendField(content, "etag", copy.etag);
    appendField(content, "last-modified", copy.lastModified);
    appendField(content, "charset", copy.charset);
    content += '\n';
    content += copy.bytes;
    try {
        WriteFileReplacing(FeedCacheFile(folder, address), content, FileWrite::Links::Replace);
    } catch (const EFileError& error) {
        return error.message();
    }
    return QString();
}
