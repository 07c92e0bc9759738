#include "platform/filewrite.h"

#include "platform/filename.h"

#include "types/errors.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileWrite {

namespace {

constexpr int MaxOpenAttempts = 1000;

// step: a format marked with QT_TRANSLATE_NOOP("FileWrite", ...), translated by describe().
Failure failed(const char* step, const QByteArray& file, int error = errno)
{
    return Failure {step, file, error};
}

bool folderRefuses(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

bool writeAllAt(int fd, const char* data, qsizetype size, off_t offset)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size_t(size - done), offset + off_t(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO; // the system wrote nothing and gave no reason
            return false;
        }
        done += n;
    }
    return true;
}

bool syncFile(int fd)
{
    while (fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool truncateTo(int fd, qsizetype length)
{
    while (ftruncate(fd, off_t(length)) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

QByteArray baseNameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The rule of the kernel's protected links, applied whatever the system's setting: a link is
// followed when the writer owns it, or when its folder lets nobody but its owner write and the
// link's owner owns the folder. Another user's link in a shared folder is never followed.
bool mayFollow(const QByteArray& link, const struct stat& st)
{
    if (st.st_uid == geteuid())
        return true;
    struct stat folder;
    return stat(folderOf(link).constData(), &folder) == 0 && folder.st_uid == st.st_uid
        && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QByteArray readLinkTarget(const QByteArray& link, qsizetype size)
{
    QByteArray target(std::max<qsizetype>(size, 255) + 1, Qt::Uninitialized);
    const ssize_t n = readlink(link.constData(), target.data(), size_t(target.size()));
    if (n < 0 || n >= target.size())
        return QByteArray();
    target.truncate(n);
    if (!target.startsWith('/'))
        target = folderOf(link) + '/' + target;
    return target;
}

// The file a write goes to: the path itself, or where its chain of links ends (a file that may
// not exist yet), every link of the chain checked by the rule above.
bool resolveLinks(const QByteArray& path, QByteArray& resolved, Failure& failure)
{
    QByteArray current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            resolved = current;
            return true;
        }
        if (!mayFollow(current, st)) {
            failure = failed(
                QT_TRANSLATE_NOOP("FileWrite", "%1 は他のユーザーのリンクなので、たどりません"),
                current, EACCES);
            return false;
        }
        const QByteArray target = readLinkTarget(current, qsizetype(st.st_size));
        if (target.isEmpty()) {
            failure = failed(QT_TRANSLATE_NOOP("FileWrite", "リンク %1 を読めません"), current);
            return false;
        }
        current = target;
    }
    failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 をたどれません"), path, ELOOP);
    return false;
}

// Our temporaries are hidden and marked: ".NAME.pimmsg-tmp-" and six random letters or digits,
// then eight hexadecimal digits that tie them to the file they replace (its device and inode)
// and to the writer's user. No file of a user's has that by accident, and one that a user
// named so by hand lacks the right check.
const QByteArray TemporaryMarker = ".pimmsg-tmp-";
constexpr int RandomLength = 6;
constexpr int CheckLength = 8;

QByteArray temporaryCheck(const char* random, const struct stat& target)
{
    const QByteArray key = QByteArray(random, RandomLength) + ':'
        + QByteArray::number(quint64(target.st_dev), 16) + ':'
        + QByteArray::number(quint64(target.st_ino), 16) + ':' + QByteArray::number(geteuid());
    quint32 hash = 2166136261u; // FNV-1a
    for (const char c : key)
        hash = (hash ^ quint8(c)) * 16777619u;
    return QByteArray::number(hash, 16).rightJustified(CheckLength, '0');
}

QByteArray temporaryPrefix(const QByteArray& base)
{
    return '.' + base + TemporaryMarker;
}

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isTemporaryName(const char* name, const QByteArray& base, const struct stat& target)
{
    const QByteArray prefix = temporaryPrefix(base);
    const size_t length = std::strlen(name);
    if (length != size_t(prefix.size() + RandomLength + CheckLength)
        || std::memcmp(name, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    const char* random = name + prefix.size();
    if (!std::all_of(random, random + RandomLength, isAlnum))
        return false;
    return temporaryCheck(random, target) == QByteArray(random + RandomLength, CheckLength);
}

// A new temporary beside the target, readable by the writer only until it is finished.
int createTemporary(const QByteArray& target, const struct stat& st, QByteArray& tempPath)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QByteArray prefix = folderOf(target) + '/' + temporaryPrefix(baseNameOf(target));
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char bytes[RandomLength];
        if (getrandom(bytes, sizeof bytes, 0) != qsizetype(sizeof bytes))
            return -1;
        char random[RandomLength];
        for (int i = 0; i < RandomLength; ++i)
            random[i] = letters[bytes[i] % (sizeof letters - 1)];
        tempPath = prefix + QByteArray(random, RandomLength) + temporaryCheck(random, st);
        const int fd = ::open(tempPath.constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

Failure notRegular(const QByteArray& path, const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return failed(QT_TRANSLATE_NOOP("FileWrite", "%1 はフォルダです"), path, 0);
    return failed(QT_TRANSLATE_NOOP("FileWrite", "%1 は通常のファイルではありません"), path, 0);
}

} // namespace

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

bool makeOwnFolders(const QByteArray& folder)
{
    struct stat st;
    if (::stat(folder.constData(), &st) == 0) {
        errno = ENOTDIR;
        return S_ISDIR(st.st_mode);
    }
    if (errno != ENOENT || folder == "/" || folder == ".")
        return false;
    if (!makeOwnFolders(folderOf(folder)))
        return false;
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
}

QString foreignFolder(const QByteArray& folder)
{
    const QString shown = PrintableFileName(DecodeFileName(folder));
    struct stat st;
    if (::lstat(folder.constData(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != geteuid())
        return QCoreApplication::translate("FileWrite", "フォルダ %1 は他のユーザーのリンクです")
            .arg(shown);
    if (::stat(folder.constData(), &st) != 0)
        return QCoreApplication::translate("FileWrite", "フォルダ %1: %2")
            .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    if (st.st_uid != geteuid())
        return QCoreApplication::translate("FileWrite", "フォルダ %1 は他のユーザーのものです")
            .arg(shown);
    if (st.st_mode & S_IWOTH)
        return QCoreApplication::translate("FileWrite", "フォルダ %1 は他のユーザーも書き込めます")
            .arg(shown);
    return QString();
}

QString Failure::describe() const
{
    QString text = QCoreApplication::translate("FileWrite", step)
                       .arg(PrintableFileName(DecodeFileName(file)));
    if (error != 0)
        text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    return text;
}

int openRegularForReading(const QByteArray& path)
{
    // A FIFO would block the open and a device may do anything on it: look first, then open
    // without blocking and look again at what was opened.
    struct stat st;
    if (stat(path.constData(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool readWhole(int fd, qsizetype limit, QByteArray& out)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > off_t(limit))
        return false;
    out.resize(qsizetype(st.st_size));
    qsizetype filled = 0;
    for (;;) {
        if (filled == out.size()) {
            if (out.size() >= limit + 1)
                return false; // grew beyond the limit while we read
            out.resize(std::min(out.size() + 4096, limit + 1));
        }
        const ssize_t n = pread(fd, out.data() + filled, size_t(out.size() - filled), filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > limit)
        return false;
    out.truncate(filled);
    return true;
}

LockedFile::~LockedFile()
{
    if (m_fd < 0)
        return;
    // Still under the lock, so no writer of ours can have put another file there.
    struct stat held, current;
    if (m_created && !m_replaced && fstat(m_fd, &held) == 0
        && stat(m_path.constData(), &current) == 0 && held.st_dev == current.st_dev
        && held.st_ino == current.st_ino)
        ::unlink(m_path.constData());
    ::close(m_fd);
}

namespace {

// One try at opening the file for writing, creating it when it is missing, never through a
// link (the caller resolved the path's links, or replaces a link). On -1, `again` says that the
// path changed meanwhile (made by another writer, or a link put there); otherwise `failure`
// says why.
int openForWriting(const QByteArray& path, bool replaceLink, bool& created, bool& again,
                   Failure& failure)
{
    created = false;
    again = false;
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0 && errno == ELOOP) {
        // A link: replaced by a file of our own where that is asked, else looked at again.
        again = !replaceLink || ::unlink(path.constData()) == 0 || errno == ENOENT;
        if (!again)
            failure
                = failed(QT_TRANSLATE_NOOP("FileWrite", "リンク %1 を置き換えられません"), path);
        return -1;
    }
    const bool creating = fd < 0 && errno == ENOENT;
    if (creating) {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno == EEXIST) {
            again = true;
            return -1;
        }
        created = fd >= 0;
    }
    if (fd < 0)
        failure = failed(creating ? QT_TRANSLATE_NOOP("FileWrite", "%1 を作成できません")
                                  : QT_TRANSLATE_NOOP("FileWrite", "%1 を書き込み用に開けません"),
                         path);
    return fd;
}

// The opened file checked to be a regular one and locked, waiting for another writer; closed
// when either fails.
bool lockRegularFile(int fd, const QByteArray& path, struct stat& st, Failure& failure)
{
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        failure = S_ISREG(st.st_mode)
            ? failed(QT_TRANSLATE_NOOP("FileWrite", "%1 を調べられません"), path)
            : notRegular(path, st);
        ::close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 をロックできません"), path);
            ::close(fd);
            return false;
        }
    }
    return true;
}

bool syncFolder(const QByteArray& folder, Failure& failure)
{
    // A folder that cannot be opened for reading cannot be synced by us; that is no failure of
    // the write.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool synced = syncFile(fd) || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    if (!synced)
        failure = failed(QT_TRANSLATE_NOOP("FileWrite", "フォルダ %1 をディスクに書き出せません"),
                         folder, error);
    return synced;
}

} // namespace

bool LockedFile::open(const QByteArray& path, Failure& failure, Links links)
{
    const bool replaceLink = links == Links::Replace;
    for (int attempt = 0; attempt < MaxOpenAttempts; ++attempt) {
        if (replaceLink)
            m_path = path;
        else if (!resolveLinks(path, m_path, failure))
            return false;
        struct stat st;
        if (lstat(m_path.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            failure = notRegular(m_path, st);
            return false;
        }
        bool created = false;
        bool again = false;
        const int fd = openForWriting(m_path, replaceLink, created, again, failure);
        if (again)
            continue; // the path changed meanwhile
        if (fd < 0 || !lockRegularFile(fd, m_path, st, failure))
            return false;
        // A writer that waited while another one renamed a new copy into place holds the old
        // copy: it starts again on the new one. A link put there meanwhile is looked at again.
        struct stat current;
        if (lstat(m_path.constData(), &current) == 0 && current.st_dev == st.st_dev
            && current.st_ino == st.st_ino) {
            m_fd = fd;
            m_created = created;
            finishInterruptedWrite();
            return true;
        }
        ::close(fd);
    }
    failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 をロックできません"), m_path, EBUSY);
    return false;
}

namespace {

// Removes the temporaries for the file named base in folder, made for the target's inode.
void sweepTemporaries(const QByteArray& folder, const QByteArray& base, const struct stat& target)
{
    DIR* dir = opendir(folder.constData());
    if (!dir)
        return;
    const uid_t self = geteuid();
    while (const dirent* entry = readdir(dir)) {
        if (!isTemporaryName(entry->d_name, base, target))
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == self && st.st_nlink == 1)
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

} // namespace

void LockedFile::removeStaleTemporaries() const
{
    struct stat target;
    if (fstat(m_fd, &target) == 0)
        sweepTemporaries(folderOf(m_path), baseNameOf(m_path), target);
}

bool LockedFile::replace(const QByteArray& content, const Padding& padding, Failure& failure)
{
    Q_ASSERT(m_fd >= 0);
    removeStaleTemporaries();
    struct stat old;
    if (fstat(m_fd, &old) != 0) {
        failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 を調べられません"), m_path);
        return false;
    }
    // A new copy would part the file from its other names.
    if (old.st_nlink > 1)
        return writeInPlace(content, padding, failure);

    QByteArray tempPath;
    const int temp = createTemporary(m_path, old, tempPath);
    if (temp < 0) {
        // A name too long for the temporary's marks leaves the file itself to be written.
        if (folderRefuses(errno) || errno == ENAMETOOLONG)
            return writeInPlace(content, padding, failure);
        failure
            = failed(QT_TRANSLATE_NOOP("FileWrite", "フォルダ %1 に一時ファイルを作成できません"),
                     folderOf(m_path));
        return false;
    }
    const auto discard = [&](Failure why, int fd) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(tempPath.constData());
        failure = std::move(why);
        return false;
    };
    // Keep the old file's permissions and, where the writer may, its owner.
    if (fchown(temp, old.st_uid, old.st_gid) != 0) {
        // Only a privileged writer may hand the file to another owner; that is no failure.
    }
    if (fchmod(temp, old.st_mode & 07777) != 0)
        return discard(
            failed(QT_TRANSLATE_NOOP("FileWrite", "%1 の許可属性を設定できません"), tempPath),
            temp);
    if (!writeAllAt(temp, content.constData(), content.size(), 0))
        return discard(failed(QT_TRANSLATE_NOOP("FileWrite", "%1 に書き込めません"), tempPath),
                       temp);
    if (!syncFile(temp))
        return discard(
            failed(QT_TRANSLATE_NOOP("FileWrite", "%1 をディスクに書き出せません"), tempPath),
            temp);
    if (::close(temp) != 0)
        return discard(failed(QT_TRANSLATE_NOOP("FileWrite", "%1 を閉じられません"), tempPath), -1);
    if (::rename(tempPath.constData(), m_path.constData()) != 0) {
        const int error = errno;
        ::unlink(tempPath.constData());
        if (folderRefuses(error))
            return writeInPlace(content, padding, failure);
        failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 を新しい内容で置き換えられません"),
                         m_path, error);
        return false;
    }
    m_replaced = true;
    // The rename itself reaches the disk only with the folder.
    return syncFolder(folderOf(m_path), failure);
}

namespace {

// The journal of an in-place write: the file's bytes before its content is overwritten and the
// bytes that go there, kept in the user's own state folder under the file's device and inode
// while the write lasts. A kill in the middle leaves it, and the next access of the file (a
// writer under the lock, or the INI reader) finishes the write from it.
const QByteArray JournalMagic = "pimmsg journal 1\n";
constexpr qsizetype MaxJournalBytes = qsizetype(512) * 1024 * 1024;

// The bytes before `from` are the same in the old and the new content and stay untouched, so
// only the rest is kept, with a hash of the part before it that ties the journal to the file.
struct Journal {
    qsizetype from = 0;
    quint64 prefixHash = 0;
    QByteArray grown; // the file from `from` on, once its room is reserved
    QByteArray whole; // what step 2 writes at `from`
    qsizetype length = 0; // the file's length at the end
};

quint64 hashOf(const char* data, qsizetype size)
{
    quint64 hash = 14695981039346656037ull; // FNV-1a
    for (qsizetype i = 0; i < size; ++i)
        hash = (hash ^ quint8(data[i])) * 1099511628211ull;
    return hash;
}

bool isOwnPrivateFolder(const QByteArray& folder)
{
    struct stat st;
    return lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
        && (st.st_mode & 077) == 0;
}

// $XDG_STATE_HOME/pimmsg (~/.local/state/pimmsg), made when asked for; empty where there is
// none or it is not the user's own private folder (then a write goes without a journal).
QByteArray journalFolder(bool create)
{
    QByteArray base = qgetenv("XDG_STATE_HOME");
    if (!base.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return QByteArray();
        base = home + "/.local/state";
    }
    const QByteArray folder = base + "/pimmsg";
    if (create && access(folder.constData(), F_OK) != 0) {
        qsizetype slash = 0;
        while ((slash = folder.indexOf('/', slash + 1)) > 0)
            ::mkdir(folder.left(slash).constData(), 0700);
        ::mkdir(folder.constData(), 0700);
    }
    return isOwnPrivateFolder(folder) ? folder : QByteArray();
}

QByteArray journalPathFor(const struct stat& target, bool create)
{
    const QByteArray folder = journalFolder(create);
    if (folder.isEmpty())
        return QByteArray();
    return folder + '/' + QByteArray::number(quint64(target.st_dev), 16) + '-'
        + QByteArray::number(quint64(target.st_ino), 16) + ".journal";
}

QByteArray encodeJournal(const Journal& journal)
{
    return JournalMagic + QByteArray::number(journal.from) + ' '
        + QByteArray::number(journal.prefixHash, 16) + ' '
        + QByteArray::number(journal.grown.size()) + ' ' + QByteArray::number(journal.whole.size())
        + ' ' + QByteArray::number(journal.length) + '\n' + journal.grown + journal.whole;
}

bool readJournal(const QByteArray& path, Journal& journal)
{
    const int fd = openRegularForReading(path);
    if (fd < 0)
        return false;
    struct stat st;
    QByteArray bytes;
    const bool read
        = fstat(fd, &st) == 0 && st.st_uid == geteuid() && readWhole(fd, MaxJournalBytes, bytes);
    ::close(fd);
    if (!read || !bytes.startsWith(JournalMagic))
        return false;
    const qsizetype end = bytes.indexOf('\n', JournalMagic.size());
    const QList<QByteArray> sizes
        = bytes.mid(JournalMagic.size(), end - JournalMagic.size()).split(' ');
    if (end < 0 || sizes.size() != 5)
        return false;
    bool ok[5] = {};
    journal.from = sizes[0].toLongLong(&ok[0]);
    journal.prefixHash = sizes[1].toULongLong(&ok[1], 16);
    const qsizetype grown = sizes[2].toLongLong(&ok[2]);
    const qsizetype whole = sizes[3].toLongLong(&ok[3]);
    journal.length = sizes[4].toLongLong(&ok[4]);
    if (!std::all_of(ok, ok + 5, [](bool b) { return b; }) || journal.from < 0 || grown < 0
        || whole < 0 || journal.length < journal.from || journal.length > journal.from + whole
        || bytes.size() - end - 1 != grown + whole)
        return false;
    journal.grown = bytes.mid(end + 1, grown);
    journal.whole = bytes.mid(end + 1 + grown);
    return true;
}

// Written whole or not at all: a temporary in the journal's folder, synced, renamed, and the
// folder synced, before a byte of the file is touched.
bool writeJournal(const QByteArray& path, const struct stat& target, const Journal& journal,
                  Failure& failure)
{
    QByteArray tempPath;
    const int fd = createTemporary(path, target, tempPath);
    if (fd < 0) {
        failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 を作成できません"), path);
        return false;
    }
    const QByteArray bytes = encodeJournal(journal);
    const bool written = writeAllAt(fd, bytes.constData(), bytes.size(), 0) && syncFile(fd);
    const int error = errno;
    if (::close(fd) != 0 || !written || ::rename(tempPath.constData(), path.constData()) != 0) {
        failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 に書き込めません"), path,
                         written ? errno : error);
        ::unlink(tempPath.constData());
        return false;
    }
    return syncFolder(folderOf(path), failure);
}

// Whether the file stands at a step of the journal's write (the new content written up to some
// byte over the reserved old one), and from which byte it still differs from the new content.
// A file changed otherwise since is no business of the journal.
bool isStepOf(const QByteArray& file, const Journal& journal, qsizetype& from)
{
    if (file.size() < journal.from || hashOf(file.constData(), journal.from) != journal.prefixHash)
        return false;
    const QByteArray rest = file.mid(journal.from);
    qsizetype done = 0;
    const qsizetype common = std::min(rest.size(), journal.whole.size());
    while (done < common && rest.at(done) == journal.whole.at(done))
        ++done;
    from = journal.from + done;
    if (done == rest.size())
        return file.size() >= std::min(journal.length, journal.from + journal.grown.size());
    return rest.size() <= journal.grown.size()
        && std::memcmp(rest.constData() + done, journal.grown.constData() + done,
                       size_t(rest.size() - done))
        == 0;
}

} // namespace

void LockedFile::finishInterruptedWrite()
{
    struct stat st;
    if (fstat(m_fd, &st) != 0)
        return;
    const QByteArray path = journalPathFor(st, false);
    if (path.isEmpty())
        return;
    // What a writer killed while it wrote the journal left.
    sweepTemporaries(folderOf(path), baseNameOf(path), st);
    if (access(path.constData(), F_OK) != 0)
        return;
    Journal journal;
    QByteArray now;
    qsizetype from = 0;
    if (readJournal(path, journal) && readWhole(m_fd, MaxJournalBytes, now)
        && isStepOf(now, journal, from)
        && (now.size() != journal.length || from < journal.length)) {
        // Finish what the killed writer began; a failure keeps the journal for the next try.
        const qsizetype done = from - journal.from;
        if (!writeAllAt(m_fd, journal.whole.constData() + done, journal.whole.size() - done,
                        off_t(from))
            || !syncFile(m_fd) || !truncateTo(m_fd, journal.length) || !syncFile(m_fd))
            return;
    }
    ::unlink(path.constData());
}

bool LockedFile::reserveSpace(const QByteArray& old, const QByteArray& content,
                              const Padding& padding, QByteArray& growth, Failure& failure)
{
    growth.clear();
    if (fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, off_t(content.size())) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
        failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 に書き込めません"), m_path);
        return false;
    }
    // Without fallocate the file grows by what will be written there anyway.
    growth = padding ? padding(old, content.size()).mid(old.size()) : content.mid(old.size());
    return true;
}

bool LockedFile::writeInPlace(const QByteArray& content, const Padding& padding, Failure& failure)
{
    struct stat st;
    if (fstat(m_fd, &st) != 0) {
        failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 を調べられません"), m_path);
        return false;
    }
    QByteArray old;
    if (!readWhole(m_fd, qsizetype(st.st_size), old)) {
        failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 を読み込めません"), m_path);
        return false;
    }

    // 1. Reserve the space, so that a full disk fails before anything of the old is lost.
    QByteArray growth;
    if (content.size() > old.size() && !reserveSpace(old, content, padding, growth, failure))
        return false;

    // The new content over the old, from the first byte that differs, padded so that the file
    // does not shrink yet.
    QByteArray whole = content;
    const qsizetype present = std::max(old.size(), content.size());
    if (padding && whole.size() < present)
        whole = padding(content, present);
    qsizetype from = 0;
    const qsizetype common = std::min(whole.size(), old.size());
    while (from < common && whole.at(from) == old.at(from))
        ++from;

    // The journal goes first: a kill from here on leaves what the next access needs to finish.
    Journal journal;
    journal.from = from;
    journal.prefixHash = hashOf(old.constData(), from);
    journal.grown = (old + growth).mid(from);
    journal.whole = whole.mid(from);
    journal.length = content.size();
    const QByteArray journalPath = journalPathFor(st, true);
    if (!journalPath.isEmpty() && !writeJournal(journalPath, st, journal, failure))
        return false;
    if (!growth.isEmpty()
        && (!writeAllAt(m_fd, growth.constData(), growth.size(), off_t(old.size()))
            || !syncFile(m_fd))) {
        const int error = errno;
        truncateTo(m_fd, old.size());
        if (!journalPath.isEmpty())
            ::unlink(journalPath.constData());
        failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 に書き込めません"), m_path, error);
        return false;
    }

    // 2. The new content. The kernel copies a write in page-sized steps, and a kill can end it
    // between two of them: the journal covers that.
    if (!writeAllAt(m_fd, whole.constData() + from, whole.size() - from, off_t(from))
        || !syncFile(m_fd)) {
        failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 に書き込めません"), m_path);
        return false;
    }

    // 3. Only now drop what is left of the old length.
    if (whole.size() != content.size() || old.size() > content.size()) {
        if (!truncateTo(m_fd, content.size()) || !syncFile(m_fd)) {
            failure = failed(QT_TRANSLATE_NOOP("FileWrite", "%1 を新しい長さに切り詰められません"),
                             m_path);
            return false;
        }
    }
    m_replaced = true;
    if (!journalPath.isEmpty())
        ::unlink(journalPath.constData());
    return true;
}

QByteArray temporaryNameFor(const QByteArray& path, const QByteArray& random)
{
    struct stat st;
    if (random.size() != RandomLength || stat(path.constData(), &st) != 0)
        return QByteArray();
    return temporaryPrefix(baseNameOf(path)) + random + temporaryCheck(random.constData(), st);
}

void finishInterruptedWrite(const QByteArray& path)
{
    struct stat st;
    if (stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const QByteArray journal = journalPathFor(st, false);
    if (journal.isEmpty() || access(journal.constData(), F_OK) != 0)
        return;
    // The writer's open finishes it under the lock, after any writer still at work.
    LockedFile file;
    Failure ignored;
    file.open(path, ignored);
}

} // namespace FileWrite

void WriteFileReplacing(const QString& path, const QByteArray& content, FileWrite::Links links)
{
    FileWrite::Failure failure;
    FileWrite::LockedFile file;
    if (!file.open(EncodeFileName(path), failure, links) || !file.replace(content, {}, failure))
        throw EFileError(
            QCoreApplication::translate("FileWrite", "ファイル %1 を保存できません: %2")
                .arg(path, failure.describe()));
}
