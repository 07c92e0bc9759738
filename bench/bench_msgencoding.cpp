// How often the encoding rule reads Japanese text right: every line of the Japanese texts that
// Debian installs, each as a one-line file, once in UTF-8 (without the byte order mark) and
// once in Shift-JIS, told apart by detectMessageEncoding. Prints the share read right by the
// line's length in characters, and the lines read wrong (at most a few of each kind).
//
//   bench_msgencoding [FILE-OR-FOLDER...]   the texts: UTF-8 files, gzip'd ones (man pages)
//                                           included; without arguments the places below
//
// Texts that are not installed are skipped: vim's tutor (package vim-runtime), the Japanese
// test texts of Python's codecs (libpython3.11-testsuite) and the Japanese man pages
// (manpages-ja). Lines that are ASCII only are left out (they read the same either way), and
// a line goes into the Shift-JIS count only when CP932 holds all of its characters.
#include "text/cp932.h"
#include "text/msgencoding.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdio>
#include <vector>

namespace {

const QStringList DefaultTexts = {
    QStringLiteral("/usr/share/vim"), // the tutor; only *.ja.utf-8 files are taken there
    QStringLiteral("/usr/lib/python3.11/test/cjkencodings/shift_jis-utf8.txt"),
    QStringLiteral("/usr/lib/python3.11/test/cjkencodings/euc_jp-utf8.txt"),
    QStringLiteral("/usr/lib/python3.11/test/cjkencodings/iso2022_jp-utf8.txt"),
    QStringLiteral("/usr/lib/python3.11/test/cjkencodings/euc_jisx0213-utf8.txt"),
    QStringLiteral("/usr/lib/python3.11/test/cjkencodings/shift_jisx0213-utf8.txt"),
    QStringLiteral("/usr/share/man/ja"),
};

QByteArray readText(const QString& path)
{
    if (path.endsWith(QStringLiteral(".gz"))) {
        const QByteArray command = "zcat -- '" + QFile::encodeName(path) + "' 2>/dev/null";
        FILE* pipe = popen(command.constData(), "r");
        if (!pipe)
            return {};
        QByteArray bytes;
        std::array<char, 65536> buffer;
        size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            bytes.append(buffer.data(), qsizetype(got));
        pclose(pipe);
        return bytes;
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList textFiles(const QStringList& places)
{
    QStringList files;
    for (const QString& place : places) {
        const QFileInfo info(place);
        if (info.isFile()) {
            files << place;
        } else if (info.isDir()) {
            const QStringList filter = place.endsWith(QStringLiteral("/vim"))
                ? QStringList {QStringLiteral("*.ja.utf-8")}
                : QStringList {};
            QDirIterator it(place, filter, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        }
    }
    files.sort();
    return files;
}

bool isAscii(const QString& line)
{
    for (const QChar ch : line) {
        if (ch.unicode() >= 0x80)
            return false;
    }
    return true;
}

struct Bucket {
    const char* name;
    int utf8Lines = 0;
    int utf8Right = 0;
    int sjisLines = 0;
    int sjisRight = 0;
    int utf8Ambiguous = 0; // valid Shift-JIS too
    int sjisAmbiguous = 0; // valid UTF-8 too
    QStringList utf8Wrong;
    QStringList sjisWrong;
};

int bucketOf(qsizetype characters)
{
    return characters <= 5 ? 0 : characters <= 20 ? 1 : 2;
}

double share(int right, int lines)
{
    return lines == 0 ? 100.0 : 100.0 * right / lines;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList places;
    for (int i = 1; i < argc; ++i)
        places << QString::fromLocal8Bit(argv[i]);
    if (places.isEmpty())
        places = DefaultTexts;
    const QStringList files = textFiles(places);

    std::array<Bucket, 3> buckets
        = {Bucket {"1-5", 0, 0, 0, 0, 0, 0, {}, {}}, Bucket {"6-20", 0, 0, 0, 0, 0, 0, {}, {}},
           Bucket {"21 and more", 0, 0, 0, 0, 0, 0, {}, {}}};
    QSet<QString> seen;
    int used = 0;
    for (const QString& path : files) {
        const QByteArray bytes = readText(path);
        if (!isValidUtf8(bytes))
            continue; // not a UTF-8 text
        ++used;
        for (const QString& rawLine : QString::fromUtf8(bytes).split(u'\n')) {
            const QString line = rawLine.endsWith(u'\r') ? rawLine.chopped(1) : rawLine;
            if (isAscii(line) || seen.contains(line))
                continue;
            seen.insert(line);
            Bucket& bucket = buckets[std::size_t(bucketOf(line.toUcs4().size()))];

            ++bucket.utf8Lines;
            const QByteArray utf8 = line.toUtf8() + '\n';
            bucket.utf8Ambiguous += isValidCp932(utf8) ? 1 : 0;
            if (detectMessageEncoding(utf8) == MessageEncoding::Utf8)
                ++bucket.utf8Right;
            else
                bucket.utf8Wrong << line;

            if (!unencodableCp932(line).isEmpty())
                continue;
            ++bucket.sjisLines;
            const QByteArray shiftJis = encodeCp932(line) + '\n';
            bucket.sjisAmbiguous += isValidUtf8(shiftJis) ? 1 : 0;
            if (detectMessageEncoding(shiftJis) == MessageEncoding::ShiftJis)
                ++bucket.sjisRight;
            else
                bucket.sjisWrong << line;
        }
    }
    std::printf("%d text files, %lld distinct lines with Japanese or other non-ASCII text\n\n",
                used, static_cast<long long>(seen.size()));
    if (seen.isEmpty()) {
        std::printf(
            "no texts found: install vim-runtime, libpython3.11-testsuite or manpages-ja\n");
        return 0;
    }
    // "both": the lines whose bytes are valid in the other encoding too, which validity alone
    // cannot tell.
    std::printf("%-12s %9s %7s %10s %9s %7s %10s\n", "characters", "UTF-8", "both", "read right",
                "Shift-JIS", "both", "read right");
    for (const Bucket& bucket : buckets) {
        std::printf("%-12s %9d %7d %9.2f%% %9d %7d %9.2f%%\n", bucket.name, bucket.utf8Lines,
                    bucket.utf8Ambiguous, share(bucket.utf8Right, bucket.utf8Lines),
                    bucket.sjisLines, bucket.sjisAmbiguous,
                    share(bucket.sjisRight, bucket.sjisLines));
    }
    const bool goal = buckets[1].utf8Wrong.isEmpty() && buckets[1].sjisWrong.isEmpty()
        && buckets[2].utf8Wrong.isEmpty() && buckets[2].sjisWrong.isEmpty();
    std::printf("\ntarget: no line of 6 characters or more read wrong, either way: %s\n",
                goal ? "ok" : "MISSED");

    constexpr int Shown = 8;
    for (const Bucket& bucket : buckets) {
        for (int k = 0; k < 2; ++k) {
            const QStringList& wrong = k == 0 ? bucket.utf8Wrong : bucket.sjisWrong;
            for (qsizetype i = 0; i < std::min<qsizetype>(wrong.size(), Shown); ++i)
                std::printf("  %s read as %s (%s): %s\n", k == 0 ? "UTF-8" : "Shift-JIS",
                            k == 0 ? "Shift-JIS" : "UTF-8", bucket.name, qPrintable(wrong[i]));
            if (wrong.size() > Shown)
                std::printf("  ... %lld more\n", static_cast<long long>(wrong.size() - Shown));
        }
    }
    return 0;
}
