// Replacing a file's content: in place where the folder refuses new files, a full disk that
// leaves the old file as it was, errors that name their cause, stale temporaries removed.
#include "platform/filewrite.h"
#include "platform/profile.h"
#include "types/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size() && file.flush();
}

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

// Root may create files in any folder and write any file; an immutable one refuses it too.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Makes the folder refuse new files while its files stay writable; false when this system
// offers no way to.
bool refuseNewFiles(const QString& folder)
{
    if (geteuid() == 0)
        return setImmutable(folder, true);
    return chmod(QFile::encodeName(folder).constData(), 0555) == 0;
}

void allowNewFiles(const QString& folder)
{
    if (geteuid() == 0)
        setImmutable(folder, false);
    chmod(QFile::encodeName(folder).constData(), 0755);
}

QStringList entriesOf(const QString& folder)
{
    QStringList entries
        = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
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
    QTest::newRow("INI write") << true;
    QTest::newRow("message file save") << false;
}

// Our writers make a temporary only while they hold the lock, so one that holds it removes
// what killed writers left; anything else of a similar name stays.
void TestFileWrite::staleTemporariesRemoved()
{
    QFETCH(bool, ini);
    const QString path = m_dir->filePath(QStringLiteral("pimmsg.INI"));
    QVERIFY(writeFile(path, "[A]\r\nk=0\r\n"));
    const QStringList stale {QStringLiteral("pimmsg.INI.a1B2c3"),
                             QStringLiteral("pimmsg.INI.ZZZZZZ")};
    QStringList kept {QStringLiteral("pimmsg.INI"),         QStringLiteral("pimmsg.INI.a1B2c"),
                      QStringLiteral("pimmsg.INI.a1B2c3d"), QStringLiteral("pimmsg.INI.a1-2c3"),
                      QStringLiteral("pimmsg.INIXa1B2c3"),  QStringLiteral("other.INI.a1B2c3"),
                      QStringLiteral("pimmsg.INI.folder"),  QStringLiteral("pimmsg.INI.link00")};
    for (const QString& name : stale)
        QVERIFY(writeFile(m_dir->filePath(name), "stale"));
    for (const QString& name : kept.mid(1, 5))
        QVERIFY(writeFile(m_dir->filePath(name), "kept"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("pimmsg.INI.folder")));
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("other.INI.a1B2c3")),
                        m_dir->filePath(QStringLiteral("pimmsg.INI.link00"))));
    if (geteuid() == 0) {
        // Another user's file is not ours to remove.
        const QString foreign = QStringLiteral("pimmsg.INI.nobody");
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
}

QTEST_GUILESS_MAIN(TestFileWrite)

#include "tst_filewrite.moc"
