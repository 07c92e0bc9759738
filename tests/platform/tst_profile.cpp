// Private profile files: the text layout they read and write, the 1023-byte limit, atomic
// replacement, refused writes and writers that run at the same time.
#include "platform/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// non-empty text also proves that the file is there.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Opened without the Text flag, so CR LF and LF reach the disk exactly as given. The QFile closes
// on return, which flushes the bytes before the code under test opens the path.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A failing check leaves only this helper: the failure is recorded, but the calling test goes
    // on.
    QCOMPARE(file.write(content), content.size());
}

// Child modes, so that writers can run as other processes and as another user.
//   --write <path> <section> <key> <value>   exit 0 when written, 1 when refused
//   --write-many <path> <prefix> <count>     writes <prefix><n>=<n> into section "S"
int runChild(int argc, char** argv)
{
    // Exit codes are the only channel back to the parent test: 0 and 1 answer the write, and 2
    // means that the arguments fitted no mode.
    const QString mode = QString::fromLocal8Bit(argv[1]);
    // The count of 6 includes the program name and the mode. The path comes first on the command
    // line but last in the call.
    if (mode == QLatin1String("--write") && argc == 6)
        return WritePrivateProfileString(argv[3], argv[4], argv[5], QFile::decodeName(argv[2])) ? 0
                                                                                                : 1;
    if (mode == QLatin1String("--write-many") && argc == 5) {
        const int count = QByteArray(argv[4]).toInt();
        for (int i = 0; i < count; ++i) {
            // Each key is a complete write of its own, so other processes can come in between. For
            // the prefix "a" and a count of 3 the keys are a0=0, a1=1 and a2=2. The first refusal
            // ends the run.
            if (!WritePrivateProfileString("S", argv[3] + QByteArray::number(i),
                                           QByteArray::number(i), QFile::decodeName(argv[2])))
                return 1;
        }
        return 0;
    }
    return 2;
}

} // namespace

// Each test row works on a file in a temporary folder of its own: Qt Test calls init before and
// cleanup after every row, so no row sees the file or the permissions of another.
class TestProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void read_data();
    void read();
    void write_data();
    void write();
    void replacesAtomicallyKeepingPermissions();
    void refusedWrite_data();
    void refusedWrite();
    void unprivilegedWriter_data();
    void unprivilegedWriter();
    void onlyRegularFilesOfSaneSize_data();
    void onlyRegularFilesOfSaneSize();
    void neverWritesWhatItWouldNotRead_data();
    void neverWritesWhatItWouldNotRead();
    void concurrentWritersLoseNoKey_data();
    void concurrentWritersLoseNoKey();

private:
    // Usable only between init and cleanup, while m_dir is set. The file itself is not created
    // here; rows that need one write it first.
    QString iniPath() const { return m_dir->filePath(QStringLiteral("test.INI")); }
    // Held by pointer because the folder is made anew for each row, and resetting it deletes the
    // folder with its content.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestProfile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestProfile::cleanup()
{
    // A test may have left a folder without write permission behind.
    if (m_dir)
        chmod(QFile::encodeName(m_dir->path()).constData(), 0700);
    // Comes after the chmod, since entries cannot be removed from a folder without write
    // permission.
    m_dir.reset();
}

void TestProfile::read_data()
{
    // When false, no file is written and content is ignored, so the call has to work with a path
    // that does not exist.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("defaultValue");
    QTest::addColumn<QByteArray>("expected");

    // Key b stands in both sections with different values, 2 and 3, so the result tells which
    // section was searched.
    const QByteArray two = "[A]\r\na=1\r\nb=2\r\n[B]\r\nb=3\r\n";
    QTest::newRow("missing file") << false << QByteArray() << QByteArray("A") << QByteArray("a")
                                  << QByteArray("def") << QByteArray("def");
    QTest::newRow("CR LF") << true << two << QByteArray("A") << QByteArray("b") << QByteArray("def")
                           << QByteArray("2");
    QTest::newRow("LF") << true << QByteArray("[A]\na=1\nb=2\n") << QByteArray("A")
                        << QByteArray("b") << QByteArray("def") << QByteArray("2");
    QTest::newRow("second section") << true << two << QByteArray("B") << QByteArray("b")
                                    << QByteArray("def") << QByteArray("3");
    QTest::newRow("section in other case") << true << two << QByteArray("b") << QByteArray("b")
                                           << QByteArray("def") << QByteArray("3");
    QTest::newRow("key in other case")
        << true << QByteArray("[Pimmsg]\r\nFont.FsBold=1\r\n") << QByteArray("PIMMSG")
        << QByteArray("font.fsbold") << QByteArray("def") << QByteArray("1");
    // Blanks and tabs go on both sides of the key and of the value, but the blank inside "some
    // value" stays.
    QTest::newRow("blanks around key and value")
        << true << QByteArray("[A]\r\n \t key \t= \t some value \t\r\n") << QByteArray("A")
        << QByteArray("key") << QByteArray("def") << QByteArray("some value");
    // Only the first equals sign separates: "k=b=c" is key k with the value "b=c".
    QTest::newRow("equals sign in value")
        << true << QByteArray("[A]\r\nk=b=c\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("def") << QByteArray("b=c");
    // The default stands in for a missing key, not for a key with nothing after its equals sign.
    QTest::newRow("empty value is no default")
        << true << QByteArray("[A]\r\nk=\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("def") << QByteArray("");
    QTest::newRow("missing key") << true << two << QByteArray("A") << QByteArray("c")
                                 << QByteArray("def") << QByteArray("def");
    // The search for a key ends where the next section begins, so k in [B] does not answer for
    // [A].
    QTest::newRow("key of another section")
        << true << QByteArray("[A]\r\n[B]\r\nk=1\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("def") << QByteArray("def");
    QTest::newRow("missing section") << true << two << QByteArray("C") << QByteArray("a")
                                     << QByteArray("def") << QByteArray("def");
    QTest::newRow("key before any section")
        << true << QByteArray("k=1\r\n[A]\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("def") << QByteArray("def");
    // Asks for the key ";k" itself, which the line would match if comments were split at the
    // equals sign like other lines.
    QTest::newRow("comment line") << true << QByteArray("[A]\r\n;k=1\r\n") << QByteArray("A")
                                  << QByteArray(";k") << QByteArray("def") << QByteArray("def");
    // K=2 matches as well, since case is ignored, but the earlier line wins.
    QTest::newRow("first of two keys")
        << true << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("def") << QByteArray("1");
    QTest::newRow("last line without line end")
        << true << QByteArray("[A]\r\nk=end") << QByteArray("A") << QByteArray("k")
        << QByteArray("def") << QByteArray("end");
    // Values are handled as bytes and come back without any conversion of their encoding.
    QTest::newRow("raw Shift-JIS bytes")
        << true << QByteArray("[A]\r\nFont.Name=\x82\x6c\x82\x72 \x83\x53\x83\x56\r\n")
        << QByteArray("A") << QByteArray("Font.Name") << QByteArray("def")
        << QByteArray("\x82\x6c\x82\x72 \x83\x53\x83\x56");
    // The limit itself is included: 1023 bytes come back complete.
    QTest::newRow("1023 bytes whole")
        << true << "[A]\r\nk=" + QByteArray(1023, 'x') + "\r\n"
        << QByteArray("A") << QByteArray("k") << QByteArray("def") << QByteArray(1023, 'x');
    // The closing y lies far beyond the limit and must not appear; only the first 1023 bytes are
    // kept.
    QTest::newRow("longer value cut to 1023 bytes")
        << true << "[A]\r\nk=" + QByteArray(2000, 'x') + "y\r\n"
        << QByteArray("A") << QByteArray("k") << QByteArray("def") << QByteArray(1023, 'x');
    QTest::newRow("value in double quotes")
        << true << QByteArray("[A]\r\nFrmStyle=\"1\"\r\n") << QByteArray("A")
        << QByteArray("FrmStyle") << QByteArray("def") << QByteArray("1");
    QTest::newRow("value in single quotes")
        << true << QByteArray("[A]\r\nFrmStyle='1'\r\n") << QByteArray("A")
        << QByteArray("FrmStyle") << QByteArray("def") << QByteArray("1");
    // Quotes protect the blanks within them: trimming happens before the quotes are taken off, not
    // again afterwards.
    QTest::newRow("blank inside the quotes stays")
        << true << QByteArray("[A]\r\nFrmStyle=\" 1\"\r\n") << QByteArray("A")
        << QByteArray("FrmStyle") << QByteArray("def") << QByteArray(" 1");
    // Trimming must come first. Only when the outer blanks are gone are the quotes the first and
    // last characters, so that they can be recognised as a pair.
    QTest::newRow("blanks outside the quotes go")
        << true << QByteArray("[A]\r\nk= \t'a b' \t\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("def") << QByteArray("a b");
    QTest::newRow("unmatched quote stays")
        << true << QByteArray("[A]\r\nk=\"1\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("def") << QByteArray("\"1");
    // A pair needs the same character at both ends; a double quote closed by a single one is
    // ordinary text.
    QTest::newRow("quotes of two kinds stay")
        << true << QByteArray("[A]\r\nk=\"1'\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("def") << QByteArray("\"1'");
    QTest::newRow("quotes inside the value stay")
        << true << QByteArray("[A]\r\nk=a\"b\"c\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("def") << QByteArray("a\"b\"c");
    // Of two nested pairs only the outer one goes, so ""1"" reads as "1" with its quotes. The
    // writer relies on this when it wraps a value that has quotes of its own.
    QTest::newRow("one pair of quotes only")
        << true << QByteArray("[A]\r\nk=\"\"1\"\"\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("def") << QByteArray("\"1\"");
    // A single character is both first and last, so a pair needs a length of at least two.
    QTest::newRow("lone quote stays") << true << QByteArray("[A]\r\nk=\"\r\n") << QByteArray("A")
                                      << QByteArray("k") << QByteArray("def") << QByteArray("\"");
    QTest::newRow("empty quotes") << true << QByteArray("[A]\r\nk=''\r\n") << QByteArray("A")
                                  << QByteArray("k") << QByteArray("def") << QByteArray("");
    // The quotes are removed before the cut. The other order would cut the 1025 bytes to an
    // opening quote and 1022 x, and the pair would no longer match.
    QTest::newRow("quoted value cut to 1023 bytes")
        << true << "[A]\r\nk=\"" + QByteArray(1023, 'x') + "\"\r\n"
        << QByteArray("A") << QByteArray("k") << QByteArray("def") << QByteArray(1023, 'x');
    // The limit applies to whatever is returned, the caller's default included: 1500 bytes become
    // 1023.
    QTest::newRow("longer default cut to 1023 bytes")
        << false << QByteArray() << QByteArray("A") << QByteArray("k") << QByteArray(1500, 'd')
        << QByteArray(1023, 'd');
}

void TestProfile::read()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, defaultValue);
    QFETCH(QByteArray, expected);
    if (exists)
        writeFile(iniPath(), content);
    QCOMPARE(GetPrivateProfileString(section, key, defaultValue, iniPath()), expected);
}

void TestProfile::write_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    // The complete file as expected, compared byte for byte, so that lines the write has no
    // business with are covered too.
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("first write creates the file")
        << false << QByteArray() << QByteArray("Pimmsg") << QByteArray("FrmStyle")
        << QByteArray("0") << QByteArray("[Pimmsg]\r\nFrmStyle=0\r\n");
    QTest::newRow("empty file") << true << QByteArray() << QByteArray("A") << QByteArray("k")
                                << QByteArray("1") << QByteArray("[A]\r\nk=1\r\n");
    // The new key goes directly behind a=1 and not at the end of the section, so the blank line
    // keeps separating [A] from [B].
    QTest::newRow("new key after the last key of its section")
        << true << QByteArray("[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n") << QByteArray("A")
        << QByteArray("c") << QByteArray("3")
        << QByteArray("[A]\r\na=1\r\nc=3\r\n\r\n[B]\r\nb=1\r\n");
    QTest::newRow("new key before a comment that follows the keys")
        << true << QByteArray("[A]\r\na=1\r\n; note\r\n[B]\r\n") << QByteArray("A")
        << QByteArray("b") << QByteArray("2")
        << QByteArray("[A]\r\na=1\r\nb=2\r\n; note\r\n[B]\r\n");
    // Section "a" matches [A] without regard to case; the header keeps its spelling and no second
    // section is made.
    QTest::newRow("new key in an empty section")
        << true << QByteArray("[A]\r\n[B]\r\nb=1\r\n") << QByteArray("a") << QByteArray("k")
        << QByteArray("1") << QByteArray("[A]\r\nk=1\r\n[B]\r\nb=1\r\n");
    QTest::newRow("new section at the end")
        << true << QByteArray("[A]\r\na=1\r\n") << QByteArray("B") << QByteArray("b")
        << QByteArray("2") << QByteArray("[A]\r\na=1\r\n[B]\r\nb=2\r\n");
    // The line end that a=1 lacks is added first; without it the new key would become part of the
    // old value.
    QTest::newRow("new key after a last line without line end")
        << true << QByteArray("[A]\r\na=1") << QByteArray("A") << QByteArray("b") << QByteArray("2")
        << QByteArray("[A]\r\na=1\r\nb=2\r\n");
    QTest::newRow("new section after a last line without line end")
        << true << QByteArray("[A]\r\na=1") << QByteArray("B") << QByteArray("b") << QByteArray("2")
        << QByteArray("[A]\r\na=1\r\n[B]\r\nb=2\r\n");
    // The whole line is rewritten, so the indentation and the blanks around the equals sign go and
    // the key takes the caller's spelling. The section header keeps its own.
    QTest::newRow("key replaced whatever its case and blanks")
        << true << QByteArray("[pimmsg]\r\n  scrmode = 3 \r\nX=1\r\n") << QByteArray("Pimmsg")
        << QByteArray("SCRMODE") << QByteArray("4")
        << QByteArray("[pimmsg]\r\nSCRMODE=4\r\nX=1\r\n");
    // The replaced line takes the LF used in the file, so the file does not end up with mixed line
    // ends.
    QTest::newRow("LF file keeps its line ends")
        << true << QByteArray("[A]\na=1\nb=2\n") << QByteArray("A") << QByteArray("a")
        << QByteArray("9") << QByteArray("[A]\na=9\nb=2\n");
    QTest::newRow("raw Shift-JIS value")
        << true << QByteArray("[A]\r\n") << QByteArray("A") << QByteArray("Font.Name")
        << QByteArray("\x82\x6c\x82\x72 \x83\x53")
        << QByteArray("[A]\r\nFont.Name=\x82\x6c\x82\x72 \x83\x53\r\n");
    // Reading strips one pair of quotes, so 'x' written bare would come back as x. In an outer
    // pair it survives.
    QTest::newRow("value with quotes of its own is quoted")
        << true << QByteArray("[A]\r\n") << QByteArray("A") << QByteArray("k") << QByteArray("'x'")
        << QByteArray("[A]\r\nk=\"'x'\"\r\n");
    // Written bare, the blanks would be trimmed on reading; the quotes keep them.
    QTest::newRow("value with blanks around it is quoted")
        << true << QByteArray("[A]\r\n") << QByteArray("A") << QByteArray("k") << QByteArray(" a\t")
        << QByteArray("[A]\r\nk=\" a\t\"\r\n");
    // A lone quote is no pair and reads back as it is, so the value needs no wrapping.
    QTest::newRow("value with one quote is not")
        << true << QByteArray("[A]\r\n") << QByteArray("A") << QByteArray("k") << QByteArray("\"a")
        << QByteArray("[A]\r\nk=\"a\r\n");
    // The blanks after the last line end are dropped, so b=2 starts at the beginning of a line.
    QTest::newRow("blank padding of an interrupted write goes")
        << true << QByteArray("[A]\r\nk=1\r\n      ") << QByteArray("A") << QByteArray("b")
        << QByteArray("2") << QByteArray("[A]\r\nk=1\r\nb=2\r\n");
    QTest::newRow("empty value") << true << QByteArray("[A]\r\nk=1\r\n") << QByteArray("A")
                                 << QByteArray("k") << QByteArray("")
                                 << QByteArray("[A]\r\nk=\r\n");
}

void TestProfile::write()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    if (exists)
        writeFile(iniPath(), before);
    QVERIFY(WritePrivateProfileString(section, key, value, iniPath()));
    QCOMPARE(readFile(iniPath()), after);
    // The value also has to survive the way back through the reader. The default differs from
    // every value in the rows, so a key that was not found would show.
    QCOMPARE(GetPrivateProfileString(section, key, "default", iniPath()), value);
    // Nothing is left beside the file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList {QStringLiteral("test.INI")});
}

void TestProfile::replacesAtomicallyKeepingPermissions()
{
    writeFile(iniPath(), "[A]\r\na=1\r\n");
    const QByteArray path = QFile::encodeName(iniPath());
    // The mode must differ from what a new file would get by itself, such as 0644 under the common
    // umask 022, or a lost mode would go unnoticed.
    QCOMPARE(chmod(path.constData(), 0640), 0);
    struct stat before, after;
    QCOMPARE(stat(path.constData(), &before), 0);

    QVERIFY(WritePrivateProfileString("A", "b", "2", iniPath()));

    QCOMPARE(stat(path.constData(), &after), 0);
    // A new inode shows that another file took over the name. With such a replacement a reader
    // sees either the old content or the new, not a half-written mix.
    QVERIFY2(after.st_ino != before.st_ino, "the file was rewritten in place, not replaced");
    // The mask drops the file type bits from st_mode and leaves the permissions with the set-id
    // and sticky bits.
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    QCOMPARE(readFile(iniPath()), QByteArray("[A]\r\na=1\r\nb=2\r\n"));
}

void TestProfile::refusedWrite_data()
{
    // Says what stands at the path before the write, and so also what has to stand there unchanged
    // afterwards.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("folder where the file should be")
        << "folder" << QByteArray("A") << QByteArray("k") << QByteArray("1");
    QTest::newRow("missing folder")
        << "missing folder" << QByteArray("A") << QByteArray("k") << QByteArray("1");
    // Written as it is, this value would end its line early and start a section [B] in the file.
    QTest::newRow("line break in value")
        << "file" << QByteArray("A") << QByteArray("k") << QByteArray("1\r\n[B]");
    // The line would be k=x=1, which reads back as key k with the value "x=1".
    QTest::newRow("equals sign in key")
        << "file" << QByteArray("A") << QByteArray("k=x") << QByteArray("1");
    QTest::newRow("bracket in section")
        << "file" << QByteArray("A]") << QByteArray("k") << QByteArray("1");
    // A key of one blank counts as empty, because trimming leaves nothing of it.
    QTest::newRow("empty key") << "file" << QByteArray("A") << QByteArray(" ") << QByteArray("1");
    QTest::newRow("blanks around the section")
        << "file" << QByteArray(" A ") << QByteArray("k") << QByteArray("1");
    // The reader trims blanks around keys, so a key stored with its tab could not be found under
    // that name again.
    QTest::newRow("blank after the key")
        << "file" << QByteArray("A") << QByteArray("k\t") << QByteArray("1");
    // The line would be ;k=1, which the reader skips as a comment, so the value would be lost
    // without notice.
    QTest::newRow("key that reads as a comment")
        << "file" << QByteArray("A") << QByteArray(";k") << QByteArray("1");
    QTest::newRow("key that reads as a section")
        << "file" << QByteArray("A") << QByteArray("[k") << QByteArray("1");
}

void TestProfile::refusedWrite()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QString path = iniPath();
    const QByteArray content = "[A]\r\nk=0\r\n";
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("test.INI")));
    else if (kind == QLatin1String("missing folder"))
        path = m_dir->filePath(QStringLiteral("nowhere/test.INI"));
    else
        writeFile(path, content);

    // Only the false return is checked here; the checks that follow make sure that the refusal had
    // no side effects.
    QVERIFY(!WritePrivateProfileString(section, key, value, path));

    // Each kind has its own proof that nothing changed: the same bytes, a folder that is still a
    // folder, or a path where nothing was created.
    if (kind == QLatin1String("file"))
        QCOMPARE(readFile(path), content);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QFileInfo(path).isDir());
    else
        QVERIFY(!QFileInfo::exists(path));
}

void TestProfile::unprivilegedWriter_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("written");

    // The folder would allow a replacement by renaming, which does not ask for write permission on
    // the file itself. The write must still respect the read-only mode and refuse.
    QTest::newRow("read-only file") << true << 0444 << 0777 << false;
    // No new file can be created in this folder, so replacing is impossible and the existing file
    // is overwritten instead.
    QTest::newRow("read-only folder, writable file: written in place")
        << true << 0666 << 0555 << true;
    // With neither a file to overwrite nor permission to create one, no way of writing is left.
    QTest::newRow("read-only folder without the file") << false << 0 << 0555 << false;
}

// Root may write anything; the permission checks are made as an ordinary user.
void TestProfile::unprivilegedWriter()
{
    QFETCH(bool, fileExists);
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(bool, written);

    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    // Root bypasses the permission checks, so without a way to give up that identity the rows
    // would prove nothing.
    if (geteuid() == 0 && setpriv.isEmpty())
        QSKIP("running as root without setpriv: no way to write as an ordinary user");

    // A folder inside the temporary one, so that its mode can be restricted while the outer folder
    // stays open.
    const QString folder = m_dir->filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/test.INI");
    const QByteArray content = "[A]\r\nk=0\r\n";
    if (fileExists) {
        writeFile(path, content);
        // The mode is set after the content, because a 0444 file could not be opened for writing
        // by an ordinary user.
        QCOMPARE(chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
    }
    // QTemporaryDir creates its folder for the owner alone; the other user needs search permission
    // on it to reach the file inside.
    QCOMPARE(chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    // Comes last: once the folder is 0555, an ordinary user could no longer create the test file
    // in it.
    QCOMPARE(chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);

    bool result;
    if (geteuid() == 0) {
        QProcess child;
        // Starts this same program under another user and group id, with the supplementary groups
        // cleared so that they cannot grant access. The --write mode then makes one write and
        // exits.
        child.start(setpriv,
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--write"), path, QStringLiteral("A"), QStringLiteral("k"),
                     QStringLiteral("1")});
        QVERIFY(child.waitForFinished(60000));
        // Only the exit codes 0 and 1 answer the question. Anything else says that the child did
        // not get as far as the write, so the row is skipped and not counted as a refusal.
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() > 1)
            QSKIP("the test program cannot run as an ordinary user here");
        result = child.exitCode() == 0;
    } else {
        result = WritePrivateProfileString("A", "k", "1", path);
    }
    // Undone before the checks, since a failing check returns at once and would leave a folder
    // that cannot be emptied.
    chmod(QFile::encodeName(folder).constData(), 0755);

    QCOMPARE(result, written);
    if (written)
        QCOMPARE(readFile(path), QByteArray("[A]\r\nk=1\r\n"));
    else if (fileExists)
        QCOMPARE(readFile(path), content);
    else
        QVERIFY(!QFileInfo::exists(path));
}

void TestProfile::onlyRegularFilesOfSaneSize_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");

    QTest::newRow("FIFO") << "fifo" << false;
    // The link rows make sure that the file type is judged by what the link points to, not by the
    // link.
    QTest::newRow("link to a FIFO") << "link to fifo" << false;
    QTest::newRow("link to a device") << "link to device" << false;
    QTest::newRow("folder") << "folder" << false;
    // The bound is inclusive: 1048576 bytes are read, one more is not.
    QTest::newRow("file of 1 MiB") << "1 MiB" << true;
    QTest::newRow("file over 1 MiB") << "over 1 MiB" << false;
}

// Whatever stands in the INI's place, start-up must not block on it nor load it whole: what is
// not a regular file of at most 1 MiB reads as missing, and a write to it is refused.
void TestProfile::onlyRegularFilesOfSaneSize()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    const QByteArray path = QFile::encodeName(iniPath());
    // Serves as the link's target; in the plain FIFO row the pipe stands at the INI's path
    // instead.
    const QByteArray fifo = QFile::encodeName(m_dir->filePath(QStringLiteral("fifo")));
    const QByteArray keys = "[A]\r\nk=1\r\n";
    QByteArray content;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(path.constData(), 0600), 0);
    } else if (kind == QLatin1String("link to fifo")) {
        QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
        QCOMPARE(symlink(fifo.constData(), path.constData()), 0);
    } else if (kind == QLatin1String("link to device")) {
        // This device delivers zero bytes without end, so reading until the end of the file would
        // not finish.
        QCOMPARE(symlink("/dev/zero", path.constData()), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("test.INI")));
    } else {
        const qsizetype size = kind == QLatin1String("1 MiB") ? 1024 * 1024 : 1024 * 1024 + 1;
        // One long comment line fills the file to the exact size. The keys take 10 bytes and the
        // last line end 2, so 1 MiB needs 1048564 semicolons. The key stands at the very start, so
        // a missing value can only come from the size check.
        content = keys + QByteArray(size - keys.size() - 2, ';') + "\r\n";
        writeFile(iniPath(), content);
    }

    // A read that blocks is released by opening the FIFO's other end, and then fails.
    auto reading = std::async(std::launch::async,
                              [&] { return GetPrivateProfileString("A", "k", "def", iniPath()); });
    // Runs in another thread so that a blocked read becomes a failure instead of a hang. The
    // future of std::async waits in its destructor, so the reader must be released before the test
    // returns.
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opening a FIFO for reading waits for a writer, and this open supplies one. O_NONBLOCK
        // keeps it from blocking in turn.
        const int other
            = ::open(kind == QLatin1String("fifo") ? path.constData() : fifo.constData(),
                     O_WRONLY | O_NONBLOCK);
        reading.wait();
        ::close(other);
        QFAIL("the read blocked");
    }
    QCOMPARE(reading.get(), QByteArray(readable ? "1" : "def"));

    // Reading and writing must agree: what reads as missing also refuses the write, so it is not
    // replaced by a new INI.
    QCOMPARE(WritePrivateProfileString("A", "k", "2", iniPath()), readable);
    struct stat st;
    // stat follows links, so the type checks see the target. A regular file put in the link's
    // place would fail them.
    QCOMPARE(stat(path.constData(), &st), 0);
    // Covers both the FIFO at the path and the link to one.
    if (kind.contains(QLatin1String("fifo")))
        QVERIFY(S_ISFIFO(st.st_mode));
    else if (kind == QLatin1String("link to device"))
        QVERIFY(S_ISCHR(st.st_mode));
    else if (kind == QLatin1String("folder"))
        QVERIFY(S_ISDIR(st.st_mode));
    else if (!readable)
        QCOMPARE(readFile(iniPath()), content);
    else
        QCOMPARE(GetPrivateProfileString("A", "k", "def", iniPath()), QByteArray("2"));
}

void TestProfile::neverWritesWhatItWouldNotRead_data()
{
    QTest::addColumn<int>("below"); // bytes the file is short of 1 MiB
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("written");

    // Replacing 1 by 2 keeps the size at 1048576, so even a full file can be changed.
    QTest::newRow("1 MiB, a value of the same length")
        << 0 << QByteArray("k") << QByteArray("2") << true;
    QTest::newRow("1 MiB, a value one byte longer")
        << 0 << QByteArray("k") << QByteArray("22") << false;
    // The new line n=1 with its CR LF adds 5 bytes to a file that has no room left.
    QTest::newRow("1 MiB, a new key") << 0 << QByteArray("n") << QByteArray("1") << false;
    // 1048575 + 1 = 1048576 bytes, exactly the limit and still allowed.
    QTest::newRow("a byte short of 1 MiB, a value one byte longer")
        << 1 << QByteArray("k") << QByteArray("22") << true;
    // 1048575 + 2 = 1048577 bytes, one more than the reader takes.
    QTest::newRow("a byte short of 1 MiB, a value two bytes longer")
        << 1 << QByteArray("k") << QByteArray("222") << false;
}

// The reader takes a file of at most 1 MiB: a write that would make it larger is refused, with
// the reason, and the file stays as it was and reads as before.
void TestProfile::neverWritesWhatItWouldNotRead()
{
    QFETCH(int, below);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(bool, written);
    const QByteArray keys = "[A]\r\nk=1\r\n";
    // With below at 0 the 10 bytes of keys, 1048564 semicolons and 2 bytes of line end make
    // 1048576; a below of 1 takes away one semicolon.
    const QByteArray content
        = keys + QByteArray(1024 * 1024 - below - keys.size() - 2, ';') + "\r\n";
    writeFile(iniPath(), content);

    QString why;
    // The optional last argument receives the reason for a refusal; after a successful write it
    // has to be empty.
    QCOMPARE(WritePrivateProfileString("A", key, value, iniPath(), &why), written);

    if (written) {
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(GetPrivateProfileString("A", key, "def", iniPath()), value);
        // Checked on the disk, since the limit holds for the file as a whole and not for the
        // value.
        QVERIFY(readFile(iniPath()).size() <= 1024 * 1024);
    } else {
        QVERIFY2(why.contains(iniPath()), qPrintable(why));
        // The expected text is taken from strerror at run time, because its wording depends on the
        // system and the locale.
        QVERIFY2(why.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(why));
        QCOMPARE(readFile(iniPath()), content);
        // The old value must still be readable: an oversized file would read as missing and take
        // all its keys with it.
        QCOMPARE(GetPrivateProfileString("A", "k", "def", iniPath()), QByteArray("1"));
    }
}

void TestProfile::concurrentWritersLoseNoKey_data()
{
    // Both kinds are needed, as a lock may hold between processes but not between threads of one
    // process, or the other way round.
    QTest::addColumn<bool>("processes");
    QTest::newRow("threads") << false;
    QTest::newRow("processes") << true;
}

void TestProfile::concurrentWritersLoseNoKey()
{
    QFETCH(bool, processes);
    constexpr int Writers = 4;
    constexpr int KeysEach = 40;
    // Different prefixes keep the writers' keys apart, so a missing key can only come from a lost
    // update.
    const QByteArray prefixes[Writers] = {"a", "b", "c", "d"};

    if (processes) {
        // All children are started before the first is waited for, so their writes overlap. The
        // file does not exist yet, so its creation is contested as well.
        std::vector<std::unique_ptr<QProcess>> children;
        for (const QByteArray& prefix : prefixes) {
            auto child = std::make_unique<QProcess>();
            child->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--write-many"), iniPath(), QString::fromLatin1(prefix),
                          QString::number(KeysEach)});
            children.push_back(std::move(child));
        }
        for (auto& child : children) {
            QVERIFY(child->waitForFinished(120000));
            // An exit code of 1 would mean that a write was refused: contention must make a writer
            // wait, not fail.
            QCOMPARE(child->exitCode(), 0);
        }
    } else {
        std::vector<std::thread> threads;
        // Counted in the threads and checked after the join, because a QCOMPARE inside the lambda
        // would return only from the lambda.
        std::atomic<int> failures = 0;
        for (const QByteArray& prefix : prefixes) {
            threads.emplace_back([&, prefix] {
                for (int i = 0; i < KeysEach; ++i) {
                    if (!WritePrivateProfileString("S", prefix + QByteArray::number(i),
                                                   QByteArray::number(i), iniPath()))
                        ++failures;
                }
            });
        }
        // Every thread must be joined before the vector goes out of scope, as destroying a
        // joinable std::thread ends the program.
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(failures.load(), 0);
    }

    const QByteArray content = readFile(iniPath());
    // Two writers that both found no section yet would each add one if their reading and writing
    // were not a single step.
    QCOMPARE(content.count("[S]"), 1);
    // One header and 4 * 40 = 160 keys make 161 lines. Fewer mean that one writer replaced the
    // file from a state read before another's write; more mean duplicates.
    QCOMPARE(content.count('\n'), 1 + Writers * KeysEach);
    for (const QByteArray& prefix : prefixes) {
        for (int i = 0; i < KeysEach; ++i) {
            // The default is no number, so a missing key cannot pass for a written one.
            QCOMPARE(
                GetPrivateProfileString("S", prefix + QByteArray::number(i), "lost", iniPath()),
                QByteArray::number(i));
        }
    }
}

int main(int argc, char** argv)
{
    // Must come before Qt Test sees the arguments, as it does not know these options. The child
    // makes its writes without a QCoreApplication and runs no tests.
    if (argc > 1 && QByteArray(argv[1]).startsWith("--write"))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestProfile test;
    // The result becomes the exit code: 0 when all tests passed, otherwise not 0.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_profile.moc"
