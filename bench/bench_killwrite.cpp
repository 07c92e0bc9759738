// Kills writers at random moments and checks what they leave: a child process writes in a loop,
// switching the file between two contents, and is killed with SIGKILL after a random delay.
// After each kill the file must read as exactly one of the two contents once the next access
// has finished what a journal of an in-place write says (the in-place INI write may also leave
// the new content followed by blank padding, which reads as the new content), and temporaries
// must not pile up: at most the one of the killed writer, gone after the next write. What the
// kill left before that access is counted too ("torn": neither content).
// Writers: the INI by a new copy, the INI in place (a folder that refuses new files) at its
// usual size, at 12 KB and at about 900 KB, and the message file's save. Not a test of the
// default run: it takes a few minutes.
//
//   bench_killwrite [kills-per-writer, default 1000]
#include "../tests/platform/filewrite_fixture.h"

#include "platform/filewrite.h"
#include "platform/profile.h"
#include "types/errors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace FileWriteTesting;

namespace {

enum class Writer { IniNewCopy, IniInPlace, MessageFile };

struct Setup {
    Writer writer;
    qsizetype iniBytes; // filled up to about this size with keys of another section; 0: none
    const char* name;
};

struct Outcome {
    int kills = 0;
    int afterSomeWrites = 0; // kills that came after the child had finished a write
    int exactFirst = 0;
    int exactSecond = 0;
    int padded = 0; // a content followed by blank padding
    int torn = 0; // neither content as the kill left it, before the next access
    int wrong = 0;
    int journalsLeft = 0; // kills after which a journal waited for the next access
    int staleSeen = 0; // kills after which a temporary of the killed writer lay beside the file
    int mostTemporaries = 0;
    int temporariesAtEnd = 0;
};

int countTemporaries(const QString& folder, const QString& name)
{
    int count = 0;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.startsWith(QLatin1Char('.') + name + QStringLiteral(".pimmsg-tmp-")))
            ++count;
    }
    return count;
}

// Two INI contents that differ in one value, one of them longer, with the keys around it that
// a real file has.
QByteArray iniWith(const QByteArray& value, qsizetype fill)
{
    QByteArray ini = "[Pimmsg]\r\nFrmStyle=0\r\nDISPBTN=1\r\nMSGTXFL=" + value
        + "\r\nSCRMODE=1\r\nFont.Name=\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e\r\n"
          "[TFormPimMain]\r\n";
    for (const char* key : {"PlaceFlags", "PlaceShowCmd", "PlaceNormalPos.Left",
                            "PlaceNormalPos.Top", "PlaceNormalPos.Right", "PlaceNormalPos.Bottom"})
        ini += QByteArray(key) + "=100\r\n";
    // The same keys for both values, about 70 bytes each.
    if (fill > 0)
        ini += "[Filler]\r\n";
    for (qsizetype i = 0; i < fill / 70; ++i)
        ini += "Key" + QByteArray::number(i) + '=' + QByteArray(60, 'v') + "\r\n";
    return ini;
}

const QByteArray ShortValue = "/a.txt";
const QByteArray LongValue = "/home/user/" + QByteArray(300, 'm') + "/messages.txt";

QByteArray messageFile(int lines, char letter)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += QByteArray(40, letter) + QByteArray::number(i) + "\r\n";
    return bytes;
}

bool isBlankPadding(const QByteArray& tail)
{
    for (char c : tail) {
        if (c != ' ')
            return false;
    }
    return !tail.isEmpty();
}

// Writes the other content each time round, counting finished writes, until killed.
[[noreturn]] void runChild(Writer writer, const QString& path, const QByteArray& first,
                           const QByteArray& second, std::atomic<long>* finished)
{
    for (bool toSecond = readFile(path) != second;; toSecond = !toSecond) {
        bool ok = true;
        if (writer == Writer::MessageFile) {
            try {
                WriteFileReplacing(path, toSecond ? second : first);
            } catch (const EFileError&) {
                ok = false;
            }
        } else {
            ok = WritePrivateProfileString("Pimmsg", "MSGTXFL", toSecond ? LongValue : ShortValue,
                                           path);
        }
        if (!ok)
            _exit(3);
        finished->fetch_add(1);
    }
}

bool isEither(const QByteArray& now, const QByteArray& first, const QByteArray& second,
              bool padding)
{
    return now == first || now == second
        || (padding
            && ((now.startsWith(first) && isBlankPadding(now.mid(first.size())))
                || (now.startsWith(second) && isBlankPadding(now.mid(second.size())))));
}

int countFiles(const QByteArray& folder)
{
    return int(QDir(QFile::decodeName(folder)).entryList(QDir::Files | QDir::Hidden).size());
}

Outcome run(const Setup& setup, int kills, std::mt19937& random, const QByteArray& stateFolder)
{
    const Writer writer = setup.writer;
    Outcome outcome;
    QByteArray folderName = QDir::tempPath().toLocal8Bit() + "/bench_killwrite.XXXXXX";
    if (!mkdtemp(folderName.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const QString folder = QFile::decodeName(folderName);
    const QString name = writer == Writer::MessageFile ? QStringLiteral("messages.txt")
                                                       : QStringLiteral("pimmsg.INI");
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray first = writer == Writer::MessageFile ? messageFile(50, 'a')
                                                           : iniWith(ShortValue, setup.iniBytes);
    const QByteArray second = writer == Writer::MessageFile ? messageFile(170, 'b')
                                                            : iniWith(LongValue, setup.iniBytes);
    if (!writeFile(path, first)) {
        std::perror("write");
        std::exit(1);
    }
    if (writer == Writer::IniInPlace && !refuseNewFiles(folder)) {
        std::printf("kill test, INI in place: skipped, no way to make a folder refuse new files "
                    "here\n");
        return outcome;
    }

    // Shared with the children, which count their finished writes in it.
    void* shared = mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    auto* finished = new (shared) std::atomic<long>(0);
    // Delays that reach from before the first write to several writes into the loop.
    std::uniform_int_distribution<long> delayUs(0, 20000);
    for (int i = 0; i < kills; ++i) {
        finished->store(0);
        const pid_t child = fork();
        if (child == 0)
            runChild(writer, path, first, second, finished);
        const timespec delay {0, delayUs(random) * 1000};
        nanosleep(&delay, nullptr);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFEXITED(status)) {
            std::printf("kill test: the writer failed on its own (status %d)\n",
                        WEXITSTATUS(status));
            ++outcome.wrong;
        }
        ++outcome.kills;
        if (finished->load() > 0)
            ++outcome.afterSomeWrites;

        const bool padding = writer == Writer::IniInPlace;
        if (!isEither(readFile(path), first, second, padding))
            ++outcome.torn;
        if (countFiles(stateFolder) > 0)
            ++outcome.journalsLeft;
        // What the next reader sees: the INI reader finishes an interrupted write first.
        FileWrite::finishInterruptedWrite(QFile::encodeName(path));
        const QByteArray now = readFile(path);
        if (now == first)
            ++outcome.exactFirst;
        else if (now == second)
            ++outcome.exactSecond;
        else if (writer == Writer::IniInPlace
                 && ((now.startsWith(first) && isBlankPadding(now.mid(first.size())))
                     || (now.startsWith(second) && isBlankPadding(now.mid(second.size())))))
            ++outcome.padded;
        else
            ++outcome.wrong;
        const int temporaries = countTemporaries(folder, name);
        if (temporaries > 0)
            ++outcome.staleSeen;
        outcome.mostTemporaries = std::max(outcome.mostTemporaries, temporaries);
    }

    // One more write holds the lock and must leave nothing behind.
    if (writer == Writer::MessageFile)
        WriteFileReplacing(path, first);
    else
        WritePrivateProfileString("Pimmsg", "MSGTXFL", ShortValue, path);
    outcome.temporariesAtEnd = countTemporaries(folder, name);
    if (readFile(path) != first)
        ++outcome.wrong;

    munmap(shared, sizeof(std::atomic<long>));
    if (writer == Writer::IniInPlace)
        allowNewFiles(folder);
    QDir(folder).removeRecursively();
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
    // The journals of in-place writes go to a state folder of the bench's own.
    QByteArray state = QDir::tempPath().toLocal8Bit() + "/bench_killwrite_state.XXXXXX";
    if (!mkdtemp(state.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    qputenv("XDG_STATE_HOME", state);
    const QByteArray stateFolder = state + "/pimmsg";
    const unsigned seed = unsigned(time(nullptr));
    std::mt19937 random(seed);
    std::printf("kill test: %d kills per writer, SIGKILL after 0 to 20 ms, seed %u, in %s\n", kills,
                seed, qPrintable(QDir::tempPath()));
    bool allGood = true;
    const Setup setups[] = {{Writer::IniNewCopy, 0, "INI, new copy"},
                            {Writer::IniInPlace, 0, "INI, in place"},
                            {Writer::IniInPlace, 12 * 1024, "INI 12 KB, in place"},
                            {Writer::IniInPlace, 900 * 1024, "INI 900 KB, in place"},
                            {Writer::MessageFile, 0, "message file save"}};
    for (const Setup& setup : setups) {
        const char* label = setup.name;
        const Outcome o = run(setup, kills, random, stateFolder);
        if (o.kills == 0)
            continue;
        const bool good = o.wrong == 0 && o.mostTemporaries <= 1 && o.temporariesAtEnd == 0;
        allGood = allGood && good;
        std::printf("%-20s %d kills (%d after a finished write): torn as left %d, a journal "
                    "left %d; as the next access reads it: first content %d, second %d, "
                    "content + blank padding %d, anything else %d; a temporary beside it after %d "
                    "kills, never more than %d, %d after the next write  %s\n",
                    label, o.kills, o.afterSomeWrites, o.torn, o.journalsLeft, o.exactFirst,
                    o.exactSecond, o.padded, o.wrong, o.staleSeen, o.mostTemporaries,
                    o.temporariesAtEnd, good ? "OK" : "FAILED");
    }
    QDir(QFile::decodeName(state)).removeRecursively();
    return allGood ? 0 : 1;
}
