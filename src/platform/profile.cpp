// Private profile files. Reads parse the file in place without building a model, since a
// reset of the display reads fourteen keys one by one. Writes lock the file, re-read it, splice
// the one changed line into the bytes and replace the file through FileWrite (a new copy, or
// in place where the folder refuses one, padded with blanks that the reader ignores).
#include "platform/profile.h"

#include "platform/filename.h"
#include "platform/filewrite.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace {

// A read returns what a 1024-byte buffer holds, less its terminating zero.
constexpr qsizetype MaxValueBytes = 1023;

// Every key of this program fits a few kilobytes. A larger file is none of ours (or a sparse or
// runaway file): it reads as missing and is not written, so it is never loaded whole for a read.
constexpr qsizetype MaxFileBytes = qsizetype(1024) * 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// As the Windows profile functions do, one pair of matching quotes around a trimmed value is
// not part of it: k="1", k='1' and k=" 1" read as 1, 1 and " 1"; k="1 or k=a"b" stay.
std::string_view unquoted(std::string_view value)
{
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A value that would read back as something else unquoted: blanks around it, or a pair of
// matching quotes of its own.
bool needsQuotes(const QByteArray& value)
{
    if (value.isEmpty())
        return false;
    return isBlank(value.front()) || isBlank(value.back())
        || (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front());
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
    parsed.value = unquoted(trimmed(text.substr(equals + 1)));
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
    const QByteArray entry = key + '=' + (needsQuotes(value) ? '"' + value + '"' : value);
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
    return EncodeFileName(path);
}

// An in-place write pads with blanks rather than shrink before the new content is whole:
// blanks after the last line end are a blank line, blanks after a last line without one are
// trimmed from it, so the padded file reads as the content does.
QByteArray padWithBlanks(const QByteArray& content, qsizetype length)
{
    QByteArray padded = content;
    if (padded.size() < length)
        padded.append(length - padded.size(), ' ');
    return padded;
}

// The padding left by an in-place write that was killed before it cut the file: a last line
// of blanks only. It goes with the next write.
QByteArray withoutPadding(const QByteArray& content)
{
    qsizetype end = content.size();
    while (end > 0 && content.at(end - 1) == ' ')
        --end;
    if (end == content.size() || end == 0 || content.at(end - 1) != '\n')
        return content;
    return content.left(end);
}

} // namespace

QByteArray GetPrivateProfileString(const QByteArray& section, const QByteArray& key,
                                   const QByteArray& defaultValue, const QString& path)
{
    QByteArray result = defaultValue;
    FileWrite::finishInterruptedWrite(nativePath(path));
    // Only a regular file is read: a FIFO, a device or a folder of that name reads as missing.
    const int fd = FileWrite::openRegularForReading(nativePath(path));
    if (fd >= 0) {
        QByteArray content;
        if (FileWrite::readWhole(fd, MaxFileBytes, content)) {
            const KeyLocation where = locate(view(content), view(section), view(key));
            if (where.keyFound)
                result = QByteArray(where.value.data(), qsizetype(where.value.size()));
        }
        ::close(fd);
    }
    result.truncate(MaxValueBytes);
    return result;
}

bool WritePrivateProfileString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& value, const QString& path, QString* why)
{
    const auto refused = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // A line break would split the entry into lines of its own, "=" in a key or "]" in a
    // section would make it read back as something else, and a key that begins with ";" or
    // "[" would read back as a comment or a section: such a write is refused, not lost.
    if (!validName(section, ']') || !validName(key, '=') || !validName(value, '\0')
        || key.trimmed().isEmpty() || hasOuterBlanks(section) || hasOuterBlanks(key)
        || key.startsWith(';') || key.startsWith('['))
        return refused(QCoreApplication::translate("Profile", "この名前や値は読み返せません"));

    // Only a regular file is written; the open refuses a read-only file, and the new copy
    // therefore never gets round one through a writable folder.
    FileWrite::Failure failure;
    FileWrite::LockedFile file;
    if (!file.open(nativePath(path), failure))
        return refused(failure.describe());
    QByteArray old;
    errno = 0; // a file over the limit fails the read without a reason of the system's
    if (!FileWrite::readWhole(file.fd(), MaxFileBytes, old))
        return refused(FileWrite::Failure {QT_TRANSLATE_NOOP("FileWrite", "%1 を読み込めません"),
                                           nativePath(path), errno ? errno : EFBIG}
                           .describe());
    const QByteArray content = applyWrite(withoutPadding(old), section, key, value);
    if (content == old) {
        file.removeStaleTemporaries();
        return true;
    }
    // What the reader would refuse is never written.
    if (content.size() > MaxFileBytes)
        return refused(FileWrite::Failure {
            QT_TRANSLATE_NOOP("FileWrite", "%1 が読める大きさを超えます"), nativePath(path), EFBIG}
                           .describe());
    if (!file.replace(content, padWithBlanks, failure))
        return refused(failure.describe());
    return true;
}
