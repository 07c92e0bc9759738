// The message file without a window: what a file's bytes read as, lines and line ends, the
// 4,096-byte cut the display reads, what an unedited save writes back, lossless round trips of
// invalid and binary bytes, the limits of size and line length, and the files that a load
// refuses (unreadable, special, too large) and a save refuses alike. The file is loaded as the
// message page loads it: its bytes read, their encoding told, the editor's document filled.
#include "msgfile_fixture.h"

#include "messages/msgfile.h"
#include "text/cp932.h"
#include "text/msgencoding.h"
#include "types/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <memory>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using Lines = QList<QByteArray>;

namespace {

using MessageFileTesting::readBytes;

// A message file in the editor's document, as the message page holds it.
struct MessageFile {
    QTextDocument document;
    MessageEncoding encoding = MessageEncoding::ShiftJis;
    LineEnd lineEnd = LineEnd::CrLf;

    // Throws EFileError when the file is refused or cannot be read.
    void load(const QString& path)
    {
        const QByteArray bytes = readMessageFileBytes(path);
        encoding = chooseMessageEncoding(bytes, MessageEncodingChoice::Automatic);
        document.setPlainText(messageTextFromFile(bytes, encoding));
        keepLineEnds(document, bytes, encoding);
        lineEnd = messageLineEnd(bytes, encoding);
    }

    // What the display reads.
    Lines lines() const
    {
        Lines list;
        for (int i = 0; i < messageCount(document); ++i)
            list.append(messageLine(document, i));
        return list;
    }

    // What a save writes.
    QByteArray saved() const
    {
        return encodeMessageText(messageFileText(document, lineEnd), encoding);
    }
};

} // namespace

class TestMsgFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void lineEnds_data();
    void lineEnds();
    void longLineIsCut_data();
    void longLineIsCut();
    void unreadableFile_data();
    void unreadableFile();
    void invalidShiftJisRoundTrips();
    void brokenBytesShownAsTheyAre_data();
    void brokenBytesShownAsTheyAre();
    void binaryFileRoundTrips();
    void refusedFile_data();
    void refusedFile();
    void fileAtTheLimitsLoads();
    void saveRefusesWhatLoadRefuses_data();
    void saveRefusesWhatLoadRefuses();

private:
    QString fixture(const QString& name, const QByteArray& bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMsgFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestMsgFile::cleanup()
{
    m_dir.reset();
}

QString TestMsgFile::fixture(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    if (!MessageFileTesting::writeBytes(path, bytes))
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + path), __FILE__, __LINE__);
    return path;
}

void TestMsgFile::lineEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("crlf with final break")
        << QByteArray("A\r\nB\r\n") << Lines {"A", "B"} << QByteArray("A\r\nB\r\n");
    QTest::newRow("crlf empty line inside")
        << QByteArray("A\r\n\r\nB") << Lines {"A", "", "B"} << QByteArray("A\r\n\r\nB");
    QTest::newRow("lf only") << QByteArray("A\nB\n") << Lines {"A", "B"}
                             << QByteArray("A\r\nB\r\n");
    QTest::newRow("cr only") << QByteArray("A\rB\r") << Lines {"A", "B"}
                             << QByteArray("A\r\nB\r\n");
    QTest::newRow("mixed") << QByteArray("A\r\nB\nC\rD") << Lines {"A", "B", "C", "D"}
                           << QByteArray("A\r\nB\r\nC\r\nD");
    QTest::newRow("cr before crlf")
        << QByteArray("A\r\r\nB") << Lines {"A", "", "B"} << QByteArray("A\r\n\r\nB");
    QTest::newRow("lf before cr") << QByteArray("A\n\rB") << Lines {"A", "", "B"}
                                  << QByteArray("A\r\n\r\nB");
    QTest::newRow("no final break")
        << QByteArray("A\r\nB") << Lines {"A", "B"} << QByteArray("A\r\nB");
    QTest::newRow("two final breaks")
        << QByteArray("A\r\n\r\n") << Lines {"A", ""} << QByteArray("A\r\n\r\n");
    QTest::newRow("empty file") << QByteArray() << Lines {} << QByteArray();
    QTest::newRow("only a break") << QByteArray("\r\n") << Lines {""} << QByteArray("\r\n");
    QTest::newRow("nul bytes") << QByteArray("a\0b\nc", 5) << Lines {QByteArray("a\0b", 3), "c"}
                               << QByteArray("a\0b\r\nc", 6);
    QTest::newRow("lead byte before the break")
        << QByteArray("\x82\n\x82\xa0") << Lines {"\x82", "\x82\xa0"}
        << QByteArray("\x82\r\n\x82\xa0");
    QTest::newRow("shift-jis text")
        << sjis("日本語\rｶﾅ\n") << Lines {sjis("日本語"), sjis("ｶﾅ")} << sjis("日本語\r\nｶﾅ\r\n");
}

// Loading splits on every kind of line end; saving unedited gives the bytes back with CR LF.
void TestMsgFile::lineEnds()
{
    QFETCH(QByteArray, file);
    QFETCH(Lines, lines);
    QFETCH(QByteArray, saved);
    MessageFile message;
    message.load(fixture(QStringLiteral("msg.txt"), file));
    QCOMPARE(message.lines(), lines);
    QCOMPARE(messageLine(message.document, -1), QByteArray());
    QCOMPARE(messageLine(message.document, int(lines.size())), QByteArray());
    QCOMPARE(message.saved(), saved);
}

void TestMsgFile::longLineIsCut_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("read");

    const QByteArray a4096(4096, 'a');
    QTest::newRow("5000 bytes") << QByteArray(5000, 'x') << QByteArray(4096, 'x');
    QTest::newRow("exactly 4096 bytes") << a4096 << a4096;
    QTest::newRow("4095 bytes") << QByteArray(4095, 'b') << QByteArray(4095, 'b');
    QTest::newRow("double-byte character across the cut")
        << QByteArray(4095, 'a') + sjis("あ") << QByteArray(4095, 'a') + "\x82";
    QTest::newRow("double-byte characters only")
        << sjis("漢").repeated(2500) << sjis("漢").repeated(2048);
    QTest::newRow("escaped bytes")
        << QByteArray("\x80").repeated(4100) << QByteArray("\x80").repeated(4096);
}

void TestMsgFile::longLineIsCut()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, read);
    MessageFile message;
    message.load(fixture(QStringLiteral("long.txt"), "first\r\n" + line + "\r\nlast"));
    QCOMPARE(messageCount(message.document), 3);
    QCOMPARE(messageLine(message.document, 1), read);
    QCOMPARE(messageLine(message.document, 2), QByteArray("last"));
}

void TestMsgFile::unreadableFile_data()
{
    MessageFileTesting::addUnreadableFileRows();
}

// A file that exists but cannot be read is refused with an error naming the file and the
// system's reason.
void TestMsgFile::unreadableFile()
{
    QFETCH(QString, how);
    QFETCH(int, reason);
    QString none;
    const QString path = MessageFileTesting::makeUnreadableFile(QDir(m_dir->path()), how, none);
    if (path.isEmpty())
        QSKIP(qPrintable(none));
    QVERIFY(isExistingFile(path));
    try {
        readMessageFileBytes(path);
        QFAIL("the read did not fail");
    } catch (const EFileError& error) {
        QVERIFY2(error.message().contains(path)
                     && error.message().contains(QString::fromLocal8Bit(std::strerror(reason))),
                 qPrintable(error.message()));
    }
}

// Bytes that are no valid Shift-JIS survive a load and a save unchanged.
void TestMsgFile::invalidShiftJisRoundTrips()
{
    const QString source = QStringLiteral(PIMMSG_FIXTURES "/invalid_sjis.txt");
    const QByteArray expected
        = readBytes(QStringLiteral(PIMMSG_FIXTURES "/invalid_sjis_saved.txt"));
    const QString path = fixture(QStringLiteral("copy.txt"), readBytes(source));
    MessageFile message;
    message.load(path);
    QCOMPARE(messageCount(message.document), 8);
    QCOMPARE(messageLine(message.document, 2), QByteArray("lead byte at the end \x82"));
    QCOMPARE(message.saved(), expected);
}

void TestMsgFile::brokenBytesShownAsTheyAre_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding"); // MessageEncoding; -1: filled without a file's notes
    QTest::addColumn<QByteArray>("shown");
    // 85 C2 is no Shift-JIS code and 85 ends the file: the escapes of C2 85 spell NEL's UTF-8,
    // which only a UTF-8 file holds that way.
    const QByteArray broken("\x85\xC2\x85");
    QTest::newRow("shift-jis file") << broken << int(MessageEncoding::ShiftJis) << broken;
    QTest::newRow("text without a file") << broken << -1 << broken;
    QTest::newRow("utf-8 file, NEL")
        << QByteArray("a\xC2\x85z") << int(MessageEncoding::Utf8) << QByteArray("a?z");
}

// A Shift-JIS file's broken bytes reach the display unchanged, even where they happen to spell
// a character that a UTF-8 file keeps as its bytes; that character shows as "?".
void TestMsgFile::brokenBytesShownAsTheyAre()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QByteArray, shown);
    QTextDocument document;
    if (encoding < 0) {
        document.setPlainText(messageTextFromBytes(bytes));
    } else {
        document.setPlainText(messageTextFromFile(bytes, MessageEncoding(encoding)));
        keepLineEnds(document, bytes, MessageEncoding(encoding));
    }
    QCOMPARE(messageCount(document), 1);
    QCOMPARE(messageLine(document, 0), shown);
}

// Random bytes, NULs and stray line ends included, load without harm and come back with only
// their line ends changed.
void TestMsgFile::binaryFileRoundTrips()
{
    QRandomGenerator random(932);
    QByteArray bytes(256 * 1024, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    QByteArray expected = bytes;
    expected.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    MessageFile message;
    message.load(fixture(QStringLiteral("binary.bin"), bytes));
    QCOMPARE(messageCount(message.document),
             int(expected.count("\r\n") + !expected.endsWith("\r\n")));
    QVERIFY(message.saved() == expected);
}

void TestMsgFile::refusedFile_data()
{
    MessageFileTesting::addRefusedFileRows();
}

// A file that is no regular file, or beyond the limits, is refused at once, without waiting
// for a writer of a FIFO, with a message that names it and the cause.
void TestMsgFile::refusedFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const QString path = MessageFileTesting::makeRefusedFile(QDir(m_dir->path()), kind);
    QVERIFY(!path.isEmpty());
    QVERIFY(isExistingFile(path));
    try {
        readMessageFileBytes(path);
        QFAIL("the read was not refused");
    } catch (const EFileError& error) {
        QVERIFY2(error.message().contains(path) && error.message().contains(cause),
                 qPrintable(error.message()));
    }
}

// A file of exactly the largest size, holding a line of exactly the longest length, loads,
// and saves back unchanged.
void TestMsgFile::fileAtTheLimitsLoads()
{
    const QByteArray bytes = MessageFileTesting::fileAtTheLimits();
    QCOMPARE(bytes.size(), MaxMessageFileBytes);
    const QString path = fixture(QStringLiteral("limits.txt"), bytes);
    MessageFile message;
    message.load(path);
    QCOMPARE(messageCount(message.document), int(bytes.count("\r\n")) + 1);
    QCOMPARE(messageLine(message.document, 0), QByteArray(MaxMessageLineBytes, 'y'));
    const QByteArray saved = message.saved();
    checkSavedMessageFile(path, saved);
    QVERIFY(saved == bytes);
}

void TestMsgFile::saveRefusesWhatLoadRefuses_data()
{
    MessageFileTesting::addSaveLimitRows();
}

// The save refuses, with a message naming the file and the limit, exactly what the load would
// refuse: what a save writes, the next start reads, as the same text.
void TestMsgFile::saveRefusesWhatLoadRefuses()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const QString path = fixture(QStringLiteral("msg.txt"), file);
    MessageFile message;
    message.load(path);
    message.document.setPlainText(text);
    const QByteArray saved = message.saved();
    if (refusal.isEmpty()) {
        checkSavedMessageFile(path, saved);
        MessageFile reloaded;
        reloaded.load(fixture(QStringLiteral("saved.txt"), saved));
        QCOMPARE(reloaded.encoding, message.encoding);
        QCOMPARE(reloaded.document.toPlainText(), text);
        return;
    }
    try {
        checkSavedMessageFile(path, saved);
        QFAIL("the save was not refused");
    } catch (const EFileError& error) {
        QVERIFY2(error.message().contains(path) && error.message().contains(refusal)
                     && error.message().contains(u"保存できません"_qs),
                 qPrintable(error.message()));
    }
    // The load says the same of the file that the save would have written.
    const QByteArray wouldBe
        = message.encoding == MessageEncoding::ShiftJis ? encodeCp932(text) : text.toUtf8();
    const QString other = fixture(QStringLiteral("other.txt"), wouldBe);
    QVERIFY_THROWS_EXCEPTION(EFileError, readMessageFileBytes(other));
}

QTEST_GUILESS_MAIN(TestMsgFile)
#include "tst_msgfile.moc"
