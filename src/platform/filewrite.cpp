#include "platform/filewrite.h"

#include "types/errors.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileWrite {

namespace {

constexpr int MaxOpenAttempts = 1000;

Failure failed(const char* step, const QByteArray& file, int error = errno)
{
    return Failure {QString::fromUtf8(step), file, error};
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

// Writes through a symbolic link go to the file it names.
QByteArray resolveLink(const QByteArray& path)
{
    struct stat st;
    if (lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = realpath(path.constData(), nullptr);
    if (!real)
        return path; // a dangling link, opened as it stands
    QByteArray resolved(real);
    std::free(real);
    return resolved;
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

QByteArray baseNameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// mkostemp's six characters.
bool isTemporaryName(const char* name, const QByteArray& base)
{
    const size_t length = std::strlen(name);
    if (length != size_t(base.size()) + 7 || std::memcmp(name, base.constData(), base.size()) != 0
        || name[base.size()] != '.')
        return false;
    for (size_t i = size_t(base.size()) + 1; i < length; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

Failure notRegular(const QByteArray& path, const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return failed("%1 はフォルダです", path, 0);
    return failed("%1 は通常のファイルではありません", path, 0);
}

} // namespace

QString Failure::describe() const
{
    QString text = step.arg(QFile::decodeName(file));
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

// One try at opening the file for writing, creating it when it is missing. On -1, `again` says
// that another writer made it meanwhile; otherwise `failure` says why.
int openForWriting(QByteArray& path, bool& created, bool& again, Failure& failure)
{
    created = false;
    again = false;
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    const bool creating = fd < 0 && errno == ENOENT;
    if (creating) {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        struct stat link;
        if (fd < 0 && errno == EEXIST && lstat(path.constData(), &link) == 0
            && S_ISLNK(link.st_mode)) {
            // A dangling link: the file is made where it points, as the system would.
            fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd >= 0)
                path = resolveLink(path);
        } else if (fd < 0 && errno == EEXIST) {
            again = true;
            return -1;
        } else {
            created = fd >= 0;
        }
    }
    if (fd < 0)
        failure = failed(creating ? "%1 を作成できません" : "%1 を書き込み用に開けません", path);
    return fd;
}

// The opened file checked to be a regular one and locked, waiting for another writer; closed
// when either fails.
bool lockRegularFile(int fd, const QByteArray& path, struct stat& st, Failure& failure)
{
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        failure = S_ISREG(st.st_mode) ? failed("%1 を調べられません", path) : notRegular(path, st);
        ::close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            failure = failed("%1 をロックできません", path);
            ::close(fd);
            return false;
        }
    }
    return true;
}

} // namespace

bool LockedFile::open(const QByteArray& path, Failure& failure)
{
    m_path = resolveLink(path);
    for (int attempt = 0; attempt < MaxOpenAttempts; ++attempt) {
        struct stat st;
        if (stat(m_path.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            failure = notRegular(m_path, st);
            return false;
        }
        bool created = false;
        bool again = false;
        const int fd = openForWriting(m_path, created, again, failure);
        if (again)
            continue; // made by another writer meanwhile
        if (fd < 0 || !lockRegularFile(fd, m_path, st, failure))
            return false;
        // A writer that waited while another one renamed a new copy into place holds the old
        // copy: it starts again on the new one.
        struct stat current;
        if (stat(m_path.constData(), &current) == 0 && current.st_dev == st.st_dev
            && current.st_ino == st.st_ino) {
            m_fd = fd;
            m_created = created;
            return true;
        }
        ::close(fd);
    }
    failure = failed("%1 をロックできません", m_path, EBUSY);
    return false;
}

void LockedFile::removeStaleTemporaries() const
{
    const QByteArray folder = folderOf(m_path);
    const QByteArray base = baseNameOf(m_path);
    DIR* dir = opendir(folder.constData());
    if (!dir)
        return;
    const uid_t self = geteuid();
    while (const dirent* entry = readdir(dir)) {
        if (!isTemporaryName(entry->d_name, base))
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == self && st.st_nlink == 1)
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

bool LockedFile::replace(const QByteArray& content, const Padding& padding, Failure& failure)
{
    Q_ASSERT(m_fd >= 0);
    removeStaleTemporaries();
    struct stat old;
    if (fstat(m_fd, &old) != 0) {
        failure = failed("%1 を調べられません", m_path);
        return false;
    }

    QByteArray tempPath = m_path + ".XXXXXX";
    const int temp = mkostemp(tempPath.data(), O_CLOEXEC);
    if (temp < 0) {
        if (folderRefuses(errno))
            return writeInPlace(content, padding, failure);
        failure = failed("フォルダ %1 に一時ファイルを作成できません", folderOf(m_path));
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
        return discard(failed("%1 の許可属性を設定できません", tempPath), temp);
    if (!writeAllAt(temp, content.constData(), content.size(), 0))
        return discard(failed("%1 に書き込めません", tempPath), temp);
    if (!syncFile(temp))
        return discard(failed("%1 をディスクに書き出せません", tempPath), temp);
    if (::close(temp) != 0)
        return discard(failed("%1 を閉じられません", tempPath), -1);
    if (::rename(tempPath.constData(), m_path.constData()) != 0) {
        const int error = errno;
        ::unlink(tempPath.constData());
        if (folderRefuses(error))
            return writeInPlace(content, padding, failure);
        failure = failed("%1 を新しい内容で置き換えられません", m_path, error);
        return false;
    }
    m_replaced = true;
    // The rename itself reaches the disk only with the folder. A folder that cannot be opened
    // for reading cannot be synced by us; that is no failure of the write.
    const int folder = ::open(folderOf(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        const bool synced = syncFile(folder) || errno == EINVAL;
        const int error = errno;
        ::close(folder);
        if (!synced) {
            failure = failed("フォルダ %1 をディスクに書き出せません", folderOf(m_path), error);
            return false;
        }
    }
    return true;
}

bool LockedFile::reserveSpace(const QByteArray& old, const QByteArray& content,
                              const Padding& padding, Failure& failure)
{
    if (fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, off_t(content.size())) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
        failure = failed("%1 に書き込めません", m_path);
        return false;
    }
    // Without fallocate the file grows by what will be written there anyway.
    const QByteArray grown
        = padding ? padding(old, content.size()).mid(old.size()) : content.mid(old.size());
    if (!writeAllAt(m_fd, grown.constData(), grown.size(), off_t(old.size())) || !syncFile(m_fd)) {
        const int error = errno;
        truncateTo(m_fd, old.size());
        failure = failed("%1 に書き込めません", m_path, error);
        return false;
    }
    return true;
}

bool LockedFile::writeInPlace(const QByteArray& content, const Padding& padding, Failure& failure)
{
    struct stat st;
    if (fstat(m_fd, &st) != 0) {
        failure = failed("%1 を調べられません", m_path);
        return false;
    }
    QByteArray old;
    if (!readWhole(m_fd, qsizetype(st.st_size), old)) {
        failure = failed("%1 を読み込めません", m_path);
        return false;
    }

    // 1. Reserve the space, so that a full disk fails before anything of the old is lost.
    if (content.size() > old.size() && !reserveSpace(old, content, padding, failure))
        return false;

    // 2. The new content over the old, from the first byte that differs, padded so that the
    // file does not shrink yet.
    QByteArray whole = content;
    const qsizetype present = std::max(old.size(), content.size());
    if (padding && whole.size() < present)
        whole = padding(content, present);
    qsizetype from = 0;
    const qsizetype common = std::min(whole.size(), old.size());
    while (from < common && whole.at(from) == old.at(from))
        ++from;
    if (!writeAllAt(m_fd, whole.constData() + from, whole.size() - from, off_t(from))
        || !syncFile(m_fd)) {
        failure = failed("%1 に書き込めません", m_path);
        return false;
    }

    // 3. Only now drop what is left of the old length.
    if (whole.size() != content.size() || old.size() > content.size()) {
        if (!truncateTo(m_fd, content.size()) || !syncFile(m_fd)) {
            failure = failed("%1 を新しい長さに切り詰められません", m_path);
            return false;
        }
    }
    m_replaced = true;
    return true;
}

} // namespace FileWrite

void WriteFileReplacing(const QString& path, const QByteArray& content)
{
    FileWrite::Failure failure;
    FileWrite::LockedFile file;
    if (!file.open(QFile::encodeName(path), failure) || !file.replace(content, {}, failure))
        throw EFileError(
            QStringLiteral("ファイル %1 を保存できません: %2").arg(path, failure.describe()));
}
