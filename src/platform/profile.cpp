// Private profile files. Reads parse the file in place without building a model, since a
// reset of the display reads fourteen keys one by one. Writes lock the file, re-read it, splice
// the one changed line into the bytes and replace the file by a complete new copy.
#include "platform/profile.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A read returns what a 1024-byte buffer holds, less its terminating zero.
constexpr qsizetype MaxValueBytes = 1023;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// One line of the file: [begin, end) without its line end, next = start of the next line.
struct Line {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
};

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name; // section or key name, trimmed
    std::string_view value; // key value, trimmed
};

ParsedLine parseLine(std::string_view line)
{
    ParsedLine parsed;
    const std::string_view text = trimmed(line);
    if (text.empty() || text.front() == ';')
        return parsed;
    if (text.front() == '[') {
        std::string_view name = text.substr(1);
        const size_t close = name.find(']');
        if (close != std::string_view::npos)
            name = name.substr(0, close);
        parsed.kind = LineKind::Section;
        parsed.name = trimmed(name);
        return parsed;
    }
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return parsed;
    parsed.kind = LineKind::Key;
    parsed.name = trimmed(text.substr(0, equals));
    parsed.value = trimmed(text.substr(equals + 1));
    return parsed;
}

class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) { }
    bool next(Line& line)
    {
        if (m_pos >= m_text.size())
            return false;
        line.begin = m_pos;
        const void* lf = std::memchr(m_text.data() + m_pos, '\n', m_text.size() - m_pos);
        if (lf) {
            line.end = size_t(static_cast<const char*>(lf) - m_text.data());
            line.next = line.end + 1;
        } else {
            line.end = m_text.size();
            line.next = m_text.size();
        }
        m_pos = line.next;
        return true;
    }
    std::string_view text(const Line& line) const
    {
        return m_text.substr(line.begin, line.end - line.begin);
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

// Where a key stands in the file, or where it would go.
struct KeyLocation {
    bool sectionFound = false;
    bool keyFound = false;
    Line keyLine; // the key's line when found
    size_t insertAt = 0; // after the section's last key (or its header) when the key is missing
    bool insertNeedsLineEnd = false; // the line before insertAt has no line end (end of file)
    std::string_view value;
};

KeyLocation locate(std::string_view text, std::string_view section, std::string_view key)
{
    KeyLocation where;
    LineReader reader(text);
    Line line;
    bool inSection = false;
    while (reader.next(line)) {
        const ParsedLine parsed = parseLine(reader.text(line));
        if (parsed.kind == LineKind::Section) {
            // The first section of the name is the one that counts.
            if (inSection)
                break;
            if (!where.sectionFound && sameName(parsed.name, section)) {
                inSection = true;
                where.sectionFound = true;
                where.insertAt = line.next;
                where.insertNeedsLineEnd = line.next == line.end;
            }
        } else if (parsed.kind == LineKind::Key && inSection) {
            if (sameName(parsed.name, key)) {
                where.keyFound = true;
                where.keyLine = line;
                where.value = parsed.value;
                return where;
            }
            where.insertAt = line.next;
            where.insertNeedsLineEnd = line.next == line.end;
        }
    }
    return where;
}

bool validName(const QByteArray& name, char forbidden)
{
    return !name.contains('\n') && !name.contains('\r') && !name.contains(forbidden);
}

// Reading ignores the blanks around a name, so a name with blanks of its own would be written
// but never found again.
bool hasOuterBlanks(const QByteArray& name)
{
    return !name.isEmpty() && (isBlank(name.front()) || isBlank(name.back()));
}

QByteArray applyWrite(const QByteArray& old, const QByteArray& section, const QByteArray& key,
                      const QByteArray& value)
{
    const QByteArray entry = key + '=' + value;
    const KeyLocation where = locate(view(old), view(section), view(key));
    QByteArray result = old;
    if (where.keyFound) {
        // The line keeps its own line end, CR LF or LF.
        size_t end = where.keyLine.end;
        if (end > where.keyLine.begin && old.at(qsizetype(end) - 1) == '\r')
            --end;
        result.replace(qsizetype(where.keyLine.begin), qsizetype(end - where.keyLine.begin), entry);
        return result;
    }
    if (where.sectionFound) {
        QByteArray insert;
        if (where.insertNeedsLineEnd)
            insert += "\r\n";
        insert += entry + "\r\n";
        result.insert(qsizetype(where.insertAt), insert);
        return result;
    }
    if (!result.isEmpty() && !result.endsWith('\n'))
        result += "\r\n";
    result += '[' + section + "]\r\n" + entry + "\r\n";
    return result;
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool readAll(int fd, QByteArray& out)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out.resize(qsizetype(st.st_size));
    qsizetype filled = 0;
    for (;;) {
        if (filled == out.size())
            out.resize(out.size() + 4096); // the file grew under us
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
    out.truncate(filled);
    return true;
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = pwrite(fd, data.constData() + done, size_t(data.size() - done), done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) { }
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Writes through a symbolic link go to the file it names, so the link survives the rename.
QByteArray resolveLink(const QByteArray& path)
{
    struct stat st;
    if (lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = realpath(path.constData(), nullptr);
    if (!real)
        return path; // a dangling link: write a file in its place, as the system would refuse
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

// Opens and locks the file, creating it empty when it does not exist. The lock is held on the
// file itself; a writer that waited while another one renamed a new copy into place finds its
// descriptor on the old copy and starts again on the new one.
bool openLocked(const QByteArray& path, FileDescriptor& fd, bool& writable)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        writable = true;
        int raw = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (raw < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR || errno == EPERM)) {
            writable = false;
            raw = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        }
        if (raw < 0)
            return false;
        fd.reset(raw);
        while (flock(raw, LOCK_EX) != 0) {
            if (errno != EINTR)
                return false;
        }
        struct stat held, current;
        if (fstat(raw, &held) != 0 || !S_ISREG(held.st_mode))
            return false;
        if (stat(path.constData(), &current) == 0 && current.st_dev == held.st_dev
            && current.st_ino == held.st_ino)
            return true;
    }
    return false;
}

enum class ReplaceResult { Done, FolderRefused, Failed };

// Replaces the file by a complete new copy written and synced beside it, so that a reader or a
// crash sees either the old file or the new one, never a part of one.
ReplaceResult replaceByNewCopy(const QByteArray& path, int heldFd, const QByteArray& content)
{
    const auto refused = [] {
        return errno == EACCES || errno == EPERM;
    };
    struct stat old;
    if (fstat(heldFd, &old) != 0)
        return ReplaceResult::Failed;
    QByteArray tempPath = path + ".XXXXXX";
    FileDescriptor temp(mkostemp(tempPath.data(), O_CLOEXEC));
    if (temp.get() < 0)
        return refused() ? ReplaceResult::FolderRefused : ReplaceResult::Failed;
    const auto discard = [&](ReplaceResult result) {
        ::unlink(tempPath.constData());
        return result;
    };
    // Keep the old file's permissions and, where the writer may, its owner.
    if (fchown(temp.get(), old.st_uid, old.st_gid) != 0) {
        // Only a privileged writer may hand the file to another owner; that is no failure.
    }
    if (fchmod(temp.get(), old.st_mode & 07777) != 0 || !writeAll(temp.get(), content)
        || fsync(temp.get()) != 0)
        return discard(ReplaceResult::Failed);
    if (::rename(tempPath.constData(), path.constData()) != 0)
        return discard(refused() ? ReplaceResult::FolderRefused : ReplaceResult::Failed);
    FileDescriptor folder(::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        fsync(folder.get());
    return ReplaceResult::Done;
}

bool writeInPlace(int fd, const QByteArray& content)
{
    return writeAll(fd, content) && ftruncate(fd, off_t(content.size())) == 0 && fsync(fd) == 0;
}

} // namespace

QByteArray GetPrivateProfileString(const QByteArray& section, const QByteArray& key,
                                   const QByteArray& defaultValue, const QString& path)
{
    QByteArray result = defaultValue;
    FileDescriptor fd(::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC));
    QByteArray content;
    if (fd.get() >= 0 && readAll(fd.get(), content)) {
        const KeyLocation where = locate(view(content), view(section), view(key));
        if (where.keyFound)
            result = QByteArray(where.value.data(), qsizetype(where.value.size()));
    }
    result.truncate(MaxValueBytes);
    return result;
}

bool WritePrivateProfileString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& value, const QString& path)
{
    // A line break would split the entry into lines of its own, "=" in a key or "]" in a
    // section would make it read back as something else, and a key that begins with ";" or
    // "[" would read back as a comment or a section: such a write is refused, not lost.
    if (!validName(section, ']') || !validName(key, '=') || !validName(value, '\0')
        || key.trimmed().isEmpty() || hasOuterBlanks(section) || hasOuterBlanks(key)
        || key.startsWith(';') || key.startsWith('['))
        return false;
    const QByteArray target = resolveLink(nativePath(path));

    FileDescriptor fd;
    bool writable = false;
    if (!openLocked(target, fd, writable))
        return false;
    // Checked on the file, not the folder: the rename below must not get round a read-only file.
    if (!writable || ::access(target.constData(), W_OK) != 0)
        return false;

    QByteArray old;
    if (!readAll(fd.get(), old))
        return false;
    const QByteArray content = applyWrite(old, section, key, value);
    if (content == old)
        return true;

    switch (replaceByNewCopy(target, fd.get(), content)) {
    case ReplaceResult::Done:
        return true;
    case ReplaceResult::FolderRefused:
        // The folder refuses new files (or the rename) while the file itself is writable.
        return writeInPlace(fd.get(), content);
    case ReplaceResult::Failed:
        break;
    }
    return false;
}
