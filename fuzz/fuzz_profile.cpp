// Fuzzes the INI reader and writer on a file made of the input: reads never crash and give at
// most 1023 bytes; a written value without line breaks reads back as written (the writer quotes
// one with outer blanks or quotes of its own); a write changes no other key; writing the same
// value again leaves the file as it was.
#include "platform/profile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// A broken property ends the run; libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, line, what);
    std::abort();
}
#define CHECK(condition) ((condition) ? void() : fail(#condition, __LINE__))

// No value can hold a line feed, so this default tells a missing key from any value.
const QByteArray Missing("\n(missing)\n");
constexpr qsizetype MaxValueBytes = 1023;
constexpr qsizetype MaxNames = 4; // of each kind taken from the input
constexpr int Writes = 4;

struct Probe {
    QByteArray section;
    QByteArray key;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray stripped(QByteArray text)
{
    while (!text.isEmpty() && (isBlank(text.back()) || text.back() == '\r'))
        text.chop(1);
    while (!text.isEmpty() && isBlank(text.front()))
        text.remove(0, 1);
    return text;
}

// A value that the file layout can hold unchanged.
bool plainValue(const QByteArray& value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

// A name that the file layout can hold: a line break would split its line, "]" would end a
// section's name and "=" a key's, blanks around it are not part of it, and a key line that
// begins with ";" or "[" is a comment or a section.
bool plainName(const QByteArray& name, char forbidden)
{
    if (name.trimmed().isEmpty() || name.contains('\r') || name.contains('\n')
        || name.contains(forbidden) || isBlank(name.front()) || isBlank(name.back()))
        return false;
    return forbidden != '=' || (name.front() != ';' && name.front() != '[');
}

QByteArray asciiLower(QByteArray name)
{
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return name;
}

bool sameName(const Probe& a, const Probe& b)
{
    return asciiLower(a.section) == asciiLower(b.section) && asciiLower(a.key) == asciiLower(b.key);
}

// Takes the name as the reader should see it, and also with the blanks around it, which no
// write may lose either.
void addName(QList<QByteArray>& names, const QByteArray& name)
{
    for (const QByteArray& candidate : {stripped(name), name}) {
        if (names.size() < MaxNames && !names.contains(candidate))
            names.append(candidate);
    }
}

// Names and values that look like the input's own sections and keys, found the simple way;
// they only steer the reads and writes, so they need not match the reader's view exactly.
void harvest(const QByteArray& input, QList<QByteArray>& sections, QList<QByteArray>& keys,
             QList<QByteArray>& values)
{
    for (const QByteArray& rawLine : input.split('\n')) {
        const QByteArray line = stripped(rawLine);
        if (line.startsWith('[')) {
            const QByteArray name = line.mid(1, line.contains(']') ? line.indexOf(']') - 1 : -1);
            addName(sections, name);
        } else if (const qsizetype equals = line.indexOf('='); equals > 0) {
            addName(keys, line.left(equals));
            values.append(rawLine.mid(rawLine.indexOf('=') + 1));
        }
    }
}

class FuzzFile {
public:
    FuzzFile()
    {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        m_dir = QByteArray(base) + "/fuzz_profile.XXXXXX";
        CHECK(mkdtemp(m_dir.data()) != nullptr);
        m_path = QString::fromLocal8Bit(m_dir + "/fuzz.INI");
    }
    ~FuzzFile()
    {
        QFile::remove(m_path);
        rmdir(m_dir.constData());
    }
    const QString& path() const { return m_path; }
    void reset(const QByteArray& content, bool exists)
    {
        QFile::remove(m_path);
        if (!exists)
            return;
        QFile file(m_path);
        CHECK(file.open(QIODevice::WriteOnly));
        CHECK(file.write(content) == content.size());
    }
    QByteArray content() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QByteArray m_dir;
    QString m_path;
};

// Values to write besides the input's own: numbers, Shift-JIS (half-width ﾙﾐｸ and full-width
// katakana), text that looks like layout, outer blanks, too long, and bytes the layout refuses.
const QList<QByteArray> FixedValues {
    "0",
    "-2147483633",
    "",
    "\xd9\xd0\xb8",
    "\x83\x4e\x83\x56\x83\x62",
    "a=b",
    "[Pimmsg]",
    ";x",
    " padded ",
    "\"quoted\"",
    "'single'",
    "\"unmatched",
    "tab\tinside",
    QByteArray(1500, 'v'),
    QByteArray("nul\0byte", 8),
    "cr\rinside",
};

QByteArray read(const Probe& probe, const QString& path)
{
    const QByteArray value = GetPrivateProfileString(probe.section, probe.key, Missing, path);
    CHECK(value.size() <= MaxValueBytes);
    return value;
}

void checkReadsBack(const Probe& probe, const QByteArray& expected, const QString& path)
{
    const QByteArray value = read(probe, path);
    if (value != expected) {
        std::fprintf(stderr, "[%s] %s: read \"%s\", expected \"%s\"\n",
                     probe.section.toPercentEncoding().constData(),
                     probe.key.toPercentEncoding().constData(),
                     value.toPercentEncoding().constData(),
                     expected.toPercentEncoding().constData());
        CHECK(value == expected);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzFile file;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    file.reset(input, size > 0);

    QList<QByteArray> sections, keys;
    QList<QByteArray> values = FixedValues;
    harvest(input, sections, keys, values);
    sections.append({"Pimmsg", "TFormPimMain"});
    keys.append({"FrmStyle", "Font.Name", "3Dlb.ShdCol", "PlaceShowCmd"});

    QList<Probe> probes;
    for (const QByteArray& section : sections) {
        for (const QByteArray& key : keys)
            probes.append({section, key});
    }
    QList<QByteArray> expected;
    QList<bool> known;
    for (const Probe& probe : probes) {
        expected.append(read(probe, file.path()));
        known.append(true);
    }

    // The last byte steers which keys get which values.
    const std::size_t seed = size + (size > 0 ? data[size - 1] : 0);
    for (int w = 0; w < Writes; ++w) {
        const qsizetype target
            = qsizetype((std::size_t(w) * 7 + seed) % std::size_t(probes.size()));
        const Probe& probe = probes[target];
        const QByteArray& value
            = values[qsizetype((std::size_t(w) * 5 + seed) % std::size_t(values.size()))];
        const bool written
            = WritePrivateProfileString(probe.section, probe.key, value, file.path());
        const bool plain = plainValue(value);
        // The file is ours and writable: what the layout can hold is never refused, and what a
        // write reports as done must read back (checked below).
        if (plain && plainName(probe.section, ']') && plainName(probe.key, '='))
            CHECK(written);
        if (written) {
            for (qsizetype i = 0; i < probes.size(); ++i) {
                if (sameName(probes[i], probe)) {
                    known[i] = plain;
                    expected[i] = value.left(MaxValueBytes);
                }
            }
        }
        for (qsizetype i = 0; i < probes.size(); ++i) {
            if (known[i])
                checkReadsBack(probes[i], expected[i], file.path());
        }
        if (written && plain) {
            const QByteArray before = file.content();
            CHECK(WritePrivateProfileString(probe.section, probe.key, value, file.path()));
            CHECK(file.content() == before);
        }
    }
    return 0;
}
