// Replacing a file's content: in place where the folder refuses new files, a full disk that
// leaves the old file as it was, errors that name their cause, stale temporaries removed.
#include "filewrite_fixture.h"

#include "platform/filewrite.h"
#include "platform/profile.h"
#include "types/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace FileWriteTesting;

namespace {

// Lines of text of about the given size, as a message file holds them.
QByteArray messageBytes(qsizetype size, char letter)
{
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += QByteArray(30, letter) + "\r\n";
    return bytes.left(size);
}

ino_t inodeOf(const QString& path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Whether a file of this folder can reserve space past the file size limit: tmpfs refuses that
// (EFBIG and SIGXFSZ) before a byte is written, so a write stopped by the limit stops at once.
bool reservesPastSizeLimit(const QString& folder, off_t limit)
{
    const pid_t child = fork();
    if (child == 0) {
        const rlimit rl {rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &rl);
        const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/reserve-probe"));
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool reserved = fd >= 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 2 * limit) == 0;
        ::unlink(probe.constData());
        _exit(reserved || errno == EOPNOTSUPP ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QStringList entriesOf(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                 | QDir::System | QDir::Hidden);
    entries.sort();
    return entries;
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class TestFileWrite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void inPlaceWhereTheFolderRefusesNewFiles_data();
    void inPlaceWhereTheFolderRefusesNewFiles();
    void errorNamesTheCause_data();
    void errorNamesTheCause();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void writesThroughALink_data();
    void writesThroughALink();
    void staleTemporariesRemoved_data();
    void staleTemporariesRemoved();
    void hardLinkKept_data();
    void hardLinkKept();
    void linksFollowedOnlyWhereSafe_data();
    void linksFollowedOnlyWhereSafe();
    void interruptedInPlaceWriteFinished_data();
    void interruptedInPlaceWriteFinished();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_refusing; // a folder made to refuse new files
    QString m_mount; // a small file system mounted for the test
    QString m_immutableFile;
};

void TestFileWrite::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileWrite::cleanup()
{
    if (!m_refusing.isEmpty())
        allowNewFiles(m_refusing);
    m_refusing.clear();
    if (!m_immutableFile.isEmpty())
        setImmutable(m_immutableFile, false);
    m_immutableFile.clear();
    if (!m_mount.isEmpty())
        umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
    m_mount.clear();
    m_dir.reset();
}

void TestFileWrite::inPlaceWhereTheFolderRefusesNewFiles_data()
{
    QTest::addColumn<bool>("ini");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("message file, shorter") << false << messageBytes(5000, 'a') << QByteArray("b");
    QTest::newRow("message file, longer")
        << false << QByteArray("a\r\n") << messageBytes(9000, 'b');
    QTest::newRow("message file, emptied") << false << QByteArray("a\r\n") << QByteArray();
    QTest::newRow("INI, shorter") << true << QByteArray("[A]\r\nk=a long value\r\n")
                                  << QByteArray("[A]\r\nk=1\r\n");
    QTest::newRow("INI, longer") << true << QByteArray("[A]\r\nk=1\r\n")
                                 << QByteArray("[A]\r\nk=a long value\r\n");
}

// The file itself is writable, so saving it is what was asked; it is rewritten in place and
// ends up byte for byte the new content, with no padding left.
void TestFileWrite::inPlaceWhereTheFolderRefusesNewFiles()
{
    QFETCH(bool, ini);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    m_refusing = m_dir->filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(m_refusing));
    const QString path = m_refusing + QStringLiteral("/file.TXT");
    QVERIFY(writeFile(path, before));
    const ino_t inode = inodeOf(path);
    if (!refuseNewFiles(m_refusing))
        QSKIP("no way to make a folder refuse new files here");
    QVERIFY(!writeFile(m_refusing + QStringLiteral("/probe"), "x"));

    if (ini) {
        QVERIFY(WritePrivateProfileString("A", "k", after.mid(7, after.size() - 9), path));
    } else {
        try {
            WriteFileReplacing(path, after);
        } catch (const EFileError& error) {
            QFAIL(qPrintable(error.message()));
        }
    }

    QCOMPARE(readFile(path), after);
    QCOMPARE(inodeOf(path), inode);
    QCOMPARE(entriesOf(m_refusing), QStringList {QStringLiteral("file.TXT")});
}

void TestFileWrite::errorNamesTheCause_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named"); // relative to the test folder
    QTest::addColumn<QString>("cause");

    QTest::newRow("folder in the file's place") << "folder"
                                                << "target"
                                                << "フォルダです";
    QTest::newRow("missing folder") << "missing folder"
                                    << "nowhere/target" << reason(ENOENT);
    QTest::newRow("FIFO in the file's place") << "fifo"
                                              << "target"
                                              << "通常のファイルではありません";
    QTest::newRow("read-only file in a folder that refuses new files")
        << "read-only"
        << "target" << reason(geteuid() == 0 ? EPERM : EACCES);
}

void TestFileWrite::errorNamesTheCause()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    QFETCH(QString, cause);
    const QString target = m_dir->filePath(QStringLiteral("target"));
    QString path = target;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(target));
    } else if (kind == QLatin1String("missing folder")) {
        path = m_dir->filePath(QStringLiteral("nowhere/target"));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    } else {
        QVERIFY(writeFile(target, "old"));
        QCOMPARE(chmod(QFile::encodeName(target).constData(), 0444), 0);
        if (geteuid() == 0 && !setImmutable(target, true))
            QSKIP("root writes a read-only file, and no file can be made immutable here");
        m_immutableFile = target;
        m_refusing = m_dir->path();
        QVERIFY(refuseNewFiles(m_refusing));
    }

    QString message;
    try {
        WriteFileReplacing(path, "new");
    } catch (const EFileError& error) {
        message = error.message();
    }
    QVERIFY2(message.contains(m_dir->filePath(named)), qPrintable(message));
    QVERIFY2(message.contains(cause), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("Unknown error")), qPrintable(message));
    if (kind == QLatin1String("read-only"))
        QCOMPARE(readFile(target), QByteArray("old"));
}

void TestFileWrite::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<int>("freeKb");
    QTest::addColumn<int>("saveKb");

    for (const bool inPlace : {false, true}) {
        for (const int freeKb : {0, 4, 8}) {
            for (const int saveKb : {2, 6, 10}) {
                QTest::addRow("%s, %d KB free, %d KB saved", inPlace ? "in place" : "new copy",
                              freeKb, saveKb)
                    << inPlace << freeKb << saveKb;
            }
        }
    }
}

// Every byte must reach the disk before the old file goes: a save either writes the whole new
// content or fails with the system's reason and leaves the old file byte for byte.
void TestFileWrite::fullDiskKeepsTheOldFile()
{
    QFETCH(bool, inPlace);
    QFETCH(int, freeKb);
    QFETCH(int, saveKb);
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    m_mount = m_dir->filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkdir(m_mount));
    if (mount("tmpfs", QFile::encodeName(m_mount).constData(), "tmpfs", 0, "size=64k") != 0) {
        m_mount.clear();
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + reason(errno)));
    }
    const QString folder = m_mount + QStringLiteral("/folder");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/messages.txt");
    const QByteArray old = messageBytes(3000, 'o');
    QVERIFY(writeFile(path, old));

    // Fill the rest, leaving freeKb.
    struct statvfs fs;
    QCOMPARE(statvfs(QFile::encodeName(m_mount).constData(), &fs), 0);
    const qint64 pageSize = qint64(fs.f_frsize);
    const qint64 freeBytes = qint64(fs.f_bavail) * pageSize;
    QVERIFY(freeBytes >= freeKb * 1024);
    QVERIFY(
        writeFile(m_mount + QStringLiteral("/filler"), QByteArray(freeBytes - freeKb * 1024, 'f')));
    QCOMPARE(statvfs(QFile::encodeName(m_mount).constData(), &fs), 0);
    const qint64 freePages = qint64(fs.f_bavail);
    QCOMPARE(freePages * pageSize, qint64(freeKb) * 1024);

    if (inPlace) {
        m_refusing = folder;
        QVERIFY(refuseNewFiles(folder));
    }
    const QByteArray content = messageBytes(saveKb * 1024, 'n');
    const qint64 pagesNeeded = (content.size() + pageSize - 1) / pageSize
        - (inPlace ? (old.size() + pageSize - 1) / pageSize : 0);
    const bool fits = pagesNeeded <= freePages;

    QString message;
    try {
        WriteFileReplacing(path, content);
    } catch (const EFileError& error) {
        message = error.message();
    }
    if (fits) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(readFile(path), content);
    } else {
        QVERIFY2(message.contains(reason(ENOSPC)), qPrintable(message));
        QVERIFY2(message.contains(path), qPrintable(message));
        QCOMPARE(readFile(path), old);
    }
    QCOMPARE(entriesOf(folder), QStringList {QStringLiteral("messages.txt")});
}

void TestFileWrite::writesThroughALink_data()
{
    QTest::addColumn<bool>("ini");
    QTest::addColumn<bool>("dangling");
    QTest::newRow("INI, link to a file") << true << false;
    QTest::newRow("INI, dangling link") << true << true;
    QTest::newRow("message file, link to a file") << false << false;
    QTest::newRow("message file, dangling link") << false << true;
}

// The link stays a link; the file it names gets the content, made where a dangling link points.
void TestFileWrite::writesThroughALink()
{
    QFETCH(bool, ini);
    QFETCH(bool, dangling);
    const QString real = m_dir->filePath(QStringLiteral("real"));
    const QString link = m_dir->filePath(QStringLiteral("link"));
    if (!dangling)
        QVERIFY(writeFile(real, "[A]\r\nk=0\r\n"));
    QVERIFY(QFile::link(real, link));

    if (ini)
        QVERIFY(WritePrivateProfileString("A", "k", "1", link));
    else
        WriteFileReplacing(link, "[A]\r\nk=1\r\n");

    QCOMPARE(QFileInfo(link).symLinkTarget(), real);
    QCOMPARE(readFile(real), QByteArray("[A]\r\nk=1\r\n"));
    QCOMPARE(entriesOf(m_dir->path()),
             (QStringList {QStringLiteral("link"), QStringLiteral("real")}));
}

void TestFileWrite::staleTemporariesRemoved_data()
{
    QTest::addColumn<bool>("ini");
    QTest::addColumn<QString>("name");
    QTest::newRow("INI write") << true << "pimmsg.INI";
    QTest::newRow("message file save") << false << "news.txt";
}

// Our writers make a temporary only while they hold the lock, so one that holds it removes
// what killed writers left: only files of exactly that name and check, regular, ours, with one
// name. A user's files beside it stay, whatever they are called.
void TestFileWrite::staleTemporariesRemoved()
{
    QFETCH(bool, ini);
    QFETCH(QString, name);
    const QString path = m_dir->filePath(name);
    QVERIFY(writeFile(path, "[A]\r\nk=0\r\n"));
    const QByteArray native = QFile::encodeName(path);
    const auto temporary = [&](const char* random) {
        return QFile::decodeName(FileWrite::temporaryNameFor(native, random));
    };
    const QStringList stale {temporary("a1B2c3"), temporary("ZZZZZZ")};
    QVERIFY(stale.first().startsWith(QLatin1Char('.') + name + QStringLiteral(".pimmsg-tmp-")));
    const QString unchecked = QLatin1Char('.') + name + QStringLiteral(".pimmsg-tmp-a1B2c3");
    QStringList kept {
        name,
        // The user's own files, some named as the writer's temporaries once were.
        name + QStringLiteral(".backup"), name + QStringLiteral(".notes1"),
        name + QStringLiteral(".draft1"), name + QStringLiteral(".a1B2c3"),
        // Our form, not made by our writers: no check, a wrong one, one of another file.
        unchecked, unchecked + QStringLiteral("00000000"), temporary("a1B2c3") + QLatin1Char('0'),
        QStringLiteral(".other.txt.pimmsg-tmp-") + temporary("a1B2c3").mid(name.size() + 13)};
    for (const QString& name : stale)
        QVERIFY(writeFile(m_dir->filePath(name), "stale"));
    for (const QString& entry : kept.mid(1))
        QVERIFY(writeFile(m_dir->filePath(entry), "kept"));
    // Of the right name but no stale temporary: a folder, a link, a file with a second name.
    const QString folder = temporary("folder");
    QVERIFY(QDir(m_dir->path()).mkdir(folder));
    const QString link = temporary("link00");
    QVERIFY(QFile::link(m_dir->filePath(name + QStringLiteral(".backup")), m_dir->filePath(link)));
    const QString linked = temporary("linked");
    QVERIFY(writeFile(m_dir->filePath(linked), "kept"));
    QCOMPARE(::link(QFile::encodeName(m_dir->filePath(linked)).constData(),
                    QFile::encodeName(m_dir->filePath(QStringLiteral("second name"))).constData()),
             0);
    kept << folder << link << linked << QStringLiteral("second name");
    if (geteuid() == 0) {
        // Another user's file is not ours to remove.
        const QString foreign = temporary("nobody");
        QVERIFY(writeFile(m_dir->filePath(foreign), "kept"));
        QCOMPARE(chown(QFile::encodeName(m_dir->filePath(foreign)).constData(), 65534, 65534), 0);
        kept.append(foreign);
    }

    if (ini)
        QVERIFY(WritePrivateProfileString("A", "k", "1", path));
    else
        WriteFileReplacing(path, "new");

    kept.sort();
    QCOMPARE(entriesOf(m_dir->path()), kept);
    for (const QString& entry : kept) {
        if (entry != name && QFileInfo(m_dir->filePath(entry)).isFile())
            QCOMPARE(readFile(m_dir->filePath(entry)), QByteArray("kept"));
    }
}

void TestFileWrite::hardLinkKept_data()
{
    QTest::addColumn<bool>("ini");
    QTest::newRow("INI write") << true;
    QTest::newRow("message file save") << false;
}

// A file with a second name is written in place, so both names keep showing the same file.
void TestFileWrite::hardLinkKept()
{
    QFETCH(bool, ini);
    const QString path = m_dir->filePath(QStringLiteral("file"));
    const QString other = m_dir->filePath(QStringLiteral("other name"));
    QVERIFY(writeFile(path, "[A]\r\nk=a longer value\r\n"));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    const ino_t inode = inodeOf(path);

    if (ini)
        QVERIFY(WritePrivateProfileString("A", "k", "1", path));
    else
        WriteFileReplacing(path, "[A]\r\nk=1\r\n");

    QCOMPARE(inodeOf(path), inode);
    QCOMPARE(inodeOf(other), inode);
    QCOMPARE(readFile(other), QByteArray("[A]\r\nk=1\r\n"));
    QCOMPARE(entriesOf(m_dir->path()),
             (QStringList {QStringLiteral("file"), QStringLiteral("other name")}));
}

void TestFileWrite::linksFollowedOnlyWhereSafe_data()
{
    QTest::addColumn<QString>("folderKind"); // the folder that holds the link
    QTest::addColumn<bool>("writersLink");
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<bool>("asUser"); // as an ordinary user (nobody) rather than root
    QTest::addColumn<bool>("followed");

    const struct {
        const char* name;
        const char* folderKind;
        bool writersLink;
        bool dangling;
        bool followed;
    } cases[] = {
        {"own link, own folder", "writer's", true, false, true},
        {"own link, shared sticky folder", "sticky", true, false, true},
        {"own dangling link: the file is made where it points", "writer's", true, true, true},
        {"another user's link in a shared sticky folder", "sticky", false, false, false},
        {"another user's link in a folder anyone may write", "open", false, false, false},
        {"another user's link in their folder that their group may write", "group", false, false,
         false},
        {"another user's link in their own private folder", "link owner's", false, false, true},
        {"another user's dangling link in a shared sticky folder", "sticky", false, true, false},
    };
    for (const bool asUser : {false, true}) {
        for (const auto& c : cases) {
            QTest::addRow("%s, %s", c.name, asUser ? "as an ordinary user" : "as root")
                << QString::fromLatin1(c.folderKind) << c.writersLink << c.dangling << asUser
                << c.followed;
        }
    }
}

// A link is followed as the kernel's protected links would: where the writer made it, or where
// nobody but its owner could have put it. Another user's link in a shared folder could send
// the write into any file of the writer's, so it is refused, and nothing is written or made.
void TestFileWrite::linksFollowedOnlyWhereSafe()
{
    QFETCH(QString, folderKind);
    QFETCH(bool, writersLink);
    QFETCH(bool, dangling);
    QFETCH(bool, asUser);
    QFETCH(bool, followed);
    if (geteuid() != 0)
        QSKIP("making another user's link needs root");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (asUser && setpriv.isEmpty())
        QSKIP("no setpriv to write as an ordinary user");
    const uid_t writer = asUser ? 65534 : 0;
    const uid_t other = asUser ? 0 : 65534;
    const uid_t linkOwner = writersLink ? writer : other;
    const auto own = [](const QString& path, uid_t uid, mode_t mode) {
        const QByteArray native = QFile::encodeName(path);
        return lchown(native.constData(), uid, uid) == 0
            && (QFileInfo(path).isSymLink() || chmod(native.constData(), mode) == 0);
    };
    QVERIFY(own(m_dir->path(), 0, 0755));
    const QString victimFolder = m_dir->filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(victimFolder));
    QVERIFY(own(victimFolder, writer, 0755));
    const QString victim = victimFolder + QStringLiteral("/.profile");
    if (!dangling) {
        QVERIFY(writeFile(victim, "victim\n"));
        QVERIFY(own(victim, writer, 0644));
    }
    const QString shared = m_dir->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    if (folderKind == QLatin1String("writer's"))
        QVERIFY(own(shared, writer, 0755));
    else if (folderKind == QLatin1String("sticky"))
        QVERIFY(own(shared, 0, 01777));
    else if (folderKind == QLatin1String("open"))
        QVERIFY(own(shared, other, 0777));
    else if (folderKind == QLatin1String("group"))
        QVERIFY(own(shared, other, 0775));
    else
        QVERIFY(own(shared, linkOwner, 0755));
    const QString link = shared + QStringLiteral("/pimmsg.INI");
    QVERIFY(QFile::link(victim, link));
    QVERIFY(own(link, linkOwner, 0));

    QString error;
    if (asUser) {
        QProcess child;
        child.start(setpriv,
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--replace"), link, QStringLiteral("new\n")});
        QVERIFY(child.waitForFinished(60000));
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() > 1)
            QSKIP("the test program cannot run as an ordinary user here");
        error = QString::fromUtf8(child.readAllStandardOutput());
    } else {
        try {
            WriteFileReplacing(link, "new\n");
        } catch (const EFileError& e) {
            error = e.message();
        }
    }

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), victim);
    if (followed) {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(readFile(victim), QByteArray("new\n"));
    } else {
        QVERIFY2(error.contains(link), qPrintable(error));
        if (dangling)
            QVERIFY(!QFileInfo::exists(victim));
        else
            QCOMPARE(readFile(victim), QByteArray("victim\n"));
    }
    QCOMPARE(entriesOf(shared), QStringList {QStringLiteral("pimmsg.INI")});
}

// An in-place write that dies in the middle of its content, as a kill between two pages of a
// large write leaves it: the next read of the file sees the new content whole. The child is
// stopped by the file size limit (SIGXFSZ) once its write reaches that size.
void TestFileWrite::interruptedInPlaceWriteFinished_data()
{
    QTest::addColumn<bool>("nextIsWrite");
    QTest::newRow("the next access reads") << false;
    QTest::newRow("the next access writes another key") << true;
}

void TestFileWrite::interruptedInPlaceWriteFinished()
{
    QFETCH(bool, nextIsWrite);
    m_refusing = m_dir->filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(m_refusing));
    const QString path = m_refusing + QStringLiteral("/pimmsg.INI");
    QByteArray old = "[Pimmsg]\r\n";
    for (int i = 0; old.size() < 200 * 1024; ++i)
        old += "Key" + QByteArray::number(i) + '=' + QByteArray(60, 'v') + "\r\n";
    const QByteArray tail = "[TFormPimMain]\r\nPlaceFlags=1\r\n";
    QVERIFY(writeFile(path, old + tail));
    if (!refuseNewFiles(m_refusing))
        QSKIP("no way to make a folder refuse new files here");
    QVERIFY(!writeFile(m_refusing + QStringLiteral("/probe"), "x"));
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("state"))));

    // The first key of the last section gets a value 8 KiB long; the write stops 4 KiB past the
    // old end.
    const QByteArray value(8192, 'n');
    if (!reservesPastSizeLimit(m_dir->path(), off_t(old.size() + tail.size() + 4096)))
        QSKIP("this file system refuses the write's reservation past the size limit (tmpfs)");
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit {rlim_t(old.size() + tail.size() + 4096),
                            rlim_t(old.size() + tail.size() + 4096)};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(WritePrivateProfileString("TFormPimMain", "PlaceFlags", value, path) ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ, "the writer was not stopped");
    const QByteArray left = readFile(path);
    QVERIFY(left != old + tail); // it did stop in the middle

    QByteArray expected = old + "[TFormPimMain]\r\nPlaceFlags=" + value + "\r\n";
    if (nextIsWrite) {
        QVERIFY(WritePrivateProfileString("TFormPimMain", "PlaceShowCmd", "1", path));
        expected += "PlaceShowCmd=1\r\n";
    }
    QCOMPARE(GetPrivateProfileString("TFormPimMain", "PlaceFlags", "", path), value.left(1023));
    QCOMPARE(GetPrivateProfileString("Pimmsg", "Key0", "", path), QByteArray(60, 'v'));
    QCOMPARE(readFile(path), expected);
    QCOMPARE(entriesOf(m_dir->filePath(QStringLiteral("state/pimmsg"))), QStringList());
    qputenv("XDG_STATE_HOME", stateHome);
}

namespace {

// As an ordinary user: writes the content given, printing the error, if any.
int runChild(char** argv)
{
    try {
        WriteFileReplacing(QFile::decodeName(argv[2]), QByteArray(argv[3]));
    } catch (const EFileError& error) {
        std::printf("%s", error.message().toUtf8().constData());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--replace")
        return runChild(argv);
    QCoreApplication app(argc, argv);
    TestFileWrite test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filewrite.moc"
