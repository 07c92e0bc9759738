// Following a message file without a window: which encoding a changed file is read in, what
// waits for an answer while the text holds unsaved edits and that the answer takes the newest
// content, the notices of a file that goes, comes back or has broken bytes, each said once and
// in order, and a load that fails changing nothing.
#include "msgfile_fixture.h"

#include "messages/filefollow.h"
#include "settings/inisettings.h"
#include "text/cp932.h"
#include "types/errors.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

const QByteArray Bom("\xEF\xBB\xBF", 3);

using MessageFileTesting::replaceByRename;
using MessageFileTesting::writeBytes;

QString noticeName(FollowNotice notice)
{
    switch (notice) {
    case FollowNotice::None:
        return QStringLiteral("None");
    case FollowNotice::Missing:
        return QStringLiteral("Missing");
    case FollowNotice::Unreadable:
        return QStringLiteral("Unreadable");
    case FollowNotice::BrokenBytes:
        return QStringLiteral("BrokenBytes");
    }
    return {};
}

// What the follower says, one line each, in the order it says it; the notices' and the
// messages' texts beside.
class Said : public QObject {
public:
    explicit Said(MessageFileFollow& follow)
    {
        connect(&follow, &MessageFileFollow::textChanged, this,
                [this](const QString& text, const QByteArray&, MessageEncoding encoding) {
                    lines << QStringLiteral("text %1 %2").arg(messageEncodingName(encoding), text);
                });
        connect(&follow, &MessageFileFollow::aboutToReload, this,
                [this] { lines << QStringLiteral("reload"); });
        connect(&follow, &MessageFileFollow::lineEndsReset, this,
                [this] { lines << QStringLiteral("line ends reset"); });
        connect(&follow, &MessageFileFollow::encodingChanged, this,
                [this](MessageEncoding encoding) {
                    lines << QStringLiteral("encoding ") + messageEncodingName(encoding);
                });
        connect(&follow, &MessageFileFollow::choiceChanged, this,
                [this](MessageEncodingChoice choice) {
                    lines << QStringLiteral("choice %1").arg(int(choice));
                });
        connect(&follow, &MessageFileFollow::invalidBytesLoaded, this,
                [this](const QString& message) {
                    lines << QStringLiteral("invalid bytes");
                    texts << message;
                });
        connect(&follow, &MessageFileFollow::questionNeeded, this,
                [this](const QString& path) { lines << QStringLiteral("question ") + path; });
        connect(&follow, &MessageFileFollow::questionWithdrawn, this,
                [this] { lines << QStringLiteral("question withdrawn"); });
        connect(&follow, &MessageFileFollow::noticeChanged, this,
                [this](FollowNotice notice, const QString& text) {
                    notices << noticeName(notice) + (text.isEmpty() ? "" : ", said");
                    if (!text.isEmpty())
                        texts << text;
                });
    }

    QStringList lines;
    QStringList notices;
    QStringList texts;

    void clear()
    {
        lines.clear();
        notices.clear();
        texts.clear();
    }
    bool hasText(const QString& text) const
    {
        return lines.contains(QStringLiteral("text ") + text);
    }
};

} // namespace

Q_DECLARE_METATYPE(MessageEncodingChoice)
Q_DECLARE_METATYPE(MessageEncoding)
Q_DECLARE_METATYPE(LineEnd)

class TestFileFollow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void changedFileIsReadIn_data();
    void changedFileIsReadIn();
    void chosenEncoding_data();
    void chosenEncoding();
    void choiceIsKeptForTheStartUpFile();
    void brokenBytesOfALoadAreSaidOnce_data();
    void brokenBytesOfALoadAreSaidOnce();
    void changeWhileBrokenBytesAreSaidWaits();
    void failedLoadChangesNothing_data();
    void failedLoadChangesNothing();
    void troubleIsSaidOnce_data();
    void troubleIsSaidOnce();
    void brokenBytesAreSaidWhileTheyLast();
    void unsavedEditsWaitForTheAnswer_data();
    void unsavedEditsWaitForTheAnswer();
    void questionIsWithdrawn_data();
    void questionIsWithdrawn();

private:
    QString fixture(const QByteArray& bytes);
    // The file loaded and shown, followed from now on.
    void loadFollowed(const QByteArray& bytes);
    void askQuestion();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MessageFileFollow> m_follow;
    std::unique_ptr<Said> m_said;
    QString m_path;
};

void TestFileFollow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    WriteMSGTXFL({});
    WriteMSGTXENC(0);
    m_follow = std::make_unique<MessageFileFollow>();
    m_said = std::make_unique<Said>(*m_follow);
}

void TestFileFollow::cleanup()
{
    m_said.reset();
    m_follow.reset();
    m_dir.reset();
}

QString TestFileFollow::fixture(const QByteArray& bytes)
{
    m_path = m_dir->filePath(QStringLiteral("msg.txt"));
    if (!writeBytes(m_path, bytes))
        qFatal("cannot write %s", qPrintable(m_path));
    return m_path;
}

void TestFileFollow::loadFollowed(const QByteArray& bytes)
{
    m_follow->load(fixture(bytes));
    m_follow->setShownPath(m_path);
    m_follow->setFollowing(true);
    QVERIFY(m_follow->following());
    m_said->clear();
}

void TestFileFollow::changedFileIsReadIn_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<MessageEncodingChoice>("choice");
    QTest::addColumn<QByteArray>("rewritten");
    QTest::addColumn<QString>("text");
    QTest::addColumn<MessageEncoding>("encoding");

    const auto automatic = MessageEncodingChoice::Automatic;
    QTest::newRow("utf-8 rewritten short")
        << QByteArray("日本語のテキスト\n") << automatic << QByteArray("こんにちは、世界\n")
        << u"こんにちは、世界\n"_qs << MessageEncoding::Utf8;
    // CA B2 alone reads as "ﾊｲ"; the file was UTF-8, so it stays U+02B2.
    QTest::newRow("utf-8 rewritten with bytes that look like shift-jis")
        << QByteArray("日本語のテキスト\n") << automatic << QByteArray("\xCA\xB2\n")
        << u"\u02B2\n"_qs << MessageEncoding::Utf8;
    QTest::newRow("shift-jis rewritten with bytes valid in both")
        << sjis("日本語のﾃｷｽﾄ\r\n") << automatic << QByteArray("今日は\r\n")
        << decodeCp932("今日は\n") << MessageEncoding::ShiftJis;
    QTest::newRow("shift-jis rewritten as utf-8 only")
        << sjis("古い行\r\n") << automatic << QByteArray("新しい行です\n二行目\n")
        << u"新しい行です\n二行目\n"_qs << MessageEncoding::Utf8;
    // A choice holds for every change, whatever the new bytes look like.
    QTest::newRow("chosen shift-jis")
        << QByteArray("今日は\n") << MessageEncodingChoice::ShiftJis << QByteArray("明日は\n")
        << decodeCp932("明日は\n") << MessageEncoding::ShiftJis;
    QTest::newRow("chosen utf-8") << sjis("ｼﾌﾄ\r\n") << MessageEncodingChoice::Utf8
                                  << QByteArray("\xCA\xB2\n") << u"\u02B2\n"_qs
                                  << MessageEncoding::Utf8;
}

// A change is read in the encoding the file had while its new bytes can be read so, or in the
// chosen one; the display is told before the text changes.
void TestFileFollow::changedFileIsReadIn()
{
    QFETCH(QByteArray, first);
    QFETCH(MessageEncodingChoice, choice);
    QFETCH(QByteArray, rewritten);
    QFETCH(QString, text);
    QFETCH(MessageEncoding, encoding);
    loadFollowed(first);
    if (choice != MessageEncodingChoice::Automatic)
        m_follow->chooseEncoding(choice);
    m_said->clear();

    QVERIFY(replaceByRename(m_path, rewritten));
    QTRY_VERIFY(!m_said->lines.isEmpty());
    const QString name = messageEncodingName(encoding);
    QCOMPARE(m_said->lines,
             QStringList({u"reload"_qs, QStringLiteral("text %1 %2").arg(name, text),
                          u"encoding "_qs + name}));
    QCOMPARE(m_follow->encoding(), encoding);
    QCOMPARE(m_said->notices, QStringList());
}

void TestFileFollow::chosenEncoding_data()
{
    QTest::addColumn<QByteArray>("file"); // none: text from no file
    QTest::addColumn<bool>("edited");
    QTest::addColumn<MessageEncodingChoice>("choice");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<LineEnd>("lineEnd");

    QTest::newRow("unedited: read again")
        << QByteArray("今日は\n") << false << MessageEncodingChoice::ShiftJis
        << QStringList({u"choice 1"_qs, u"reload"_qs,
                        u"text Shift-JIS "_qs + decodeCp932("今日は\n"), u"encoding Shift-JIS"_qs})
        << LineEnd::CrLf;
    // The edits stay, to be saved in the chosen encoding, and Shift-JIS with CR LF.
    QTest::newRow("edited: only how it is saved")
        << QByteArray("今日は\n") << true << MessageEncodingChoice::ShiftJis
        << QStringList({u"choice 1"_qs, u"line ends reset"_qs, u"encoding Shift-JIS"_qs})
        << LineEnd::CrLf;
    QTest::newRow("edited utf-8 keeps its line ends")
        << QByteArray("一\r二\r") << true << MessageEncodingChoice::Utf8
        << QStringList({u"choice 2"_qs, u"encoding UTF-8"_qs}) << LineEnd::Cr;
    QTest::newRow("the encoding it has: nothing read again")
        << QByteArray("今日は\n") << false << MessageEncodingChoice::Utf8
        << QStringList({u"choice 2"_qs, u"encoding UTF-8"_qs}) << LineEnd::Lf;
    QTest::newRow("text from no file")
        << QByteArray() << false << MessageEncodingChoice::Utf8
        << QStringList({u"choice 2"_qs, u"encoding UTF-8"_qs}) << LineEnd::Lf;
}

// The page's choice reads the file again when the text is unedited; with edits it only says
// how the next save writes them.
void TestFileFollow::chosenEncoding()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, edited);
    QFETCH(MessageEncodingChoice, choice);
    QFETCH(QStringList, said);
    QFETCH(LineEnd, lineEnd);
    if (!file.isNull())
        m_follow->load(fixture(file));
    m_follow->setTextEdited(edited);
    m_said->clear();
    m_follow->chooseEncoding(choice);
    QCOMPARE(m_said->lines, said);
    QCOMPARE(m_follow->encodingChoice(), choice);
    QCOMPARE(m_follow->lineEnd(), lineEnd);
    QCOMPARE(ReadMSGTXENC(), 0); // not the start-up file
}

// MSGTXENC is the choice of the MSGTXFL file alone: a load of that file reads in it, a choice
// for it is stored at once, and another file starts as automatic and stores nothing.
void TestFileFollow::choiceIsKeptForTheStartUpFile()
{
    const QString path = fixture("今日は\r\n");
    WriteMSGTXFL(encodeCp932(path));
    WriteMSGTXENC(1);
    m_follow->load(path);
    QCOMPARE(m_follow->encodingChoice(), MessageEncodingChoice::ShiftJis);
    QCOMPARE(m_follow->encoding(), MessageEncoding::ShiftJis);
    m_follow->chooseEncoding(MessageEncodingChoice::Utf8);
    QCOMPARE(ReadMSGTXENC(), 2);
    QCOMPARE(m_follow->encoding(), MessageEncoding::Utf8);

    const QString other = m_dir->filePath(QStringLiteral("other.txt"));
    QVERIFY(writeBytes(other, "今日は\r\n"));
    m_follow->load(other);
    QCOMPARE(m_follow->encodingChoice(), MessageEncodingChoice::Automatic);
    m_follow->chooseEncoding(MessageEncodingChoice::ShiftJis);
    QCOMPARE(ReadMSGTXENC(), 2);
}

void TestFileFollow::brokenBytesOfALoadAreSaidOnce_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("chosen"); // read again as UTF-8 by the choice
    QTest::newRow("loaded") << Bom + "A\xFF\nB\xE3\x81\n" << false;
    QTest::newRow("chosen") << sjis("ｼﾌﾄ\r\n") << true;
}

// Broken UTF-8 in a loaded text is said once, naming the file and the count of its bad bytes,
// and is no follow notice.
void TestFileFollow::brokenBytesOfALoadAreSaidOnce()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, chosen);
    m_follow->load(fixture(file));
    if (chosen)
        m_follow->chooseEncoding(MessageEncodingChoice::Utf8);
    QCOMPARE(m_said->lines.count(u"invalid bytes"_qs), 1);
    QCOMPARE(m_said->texts.size(), 1);
    const QString message = m_said->texts.first();
    QVERIFY2(message.contains(m_path) && message.contains(u" 3 個"_qs), qPrintable(message));
    QCOMPARE(m_said->notices, QStringList());
    QCOMPARE(m_follow->notice(), FollowNotice::None);
}

// Whoever hears of a load's broken bytes may open a modal box: a change that the watch
// reports meanwhile waits for it to return, and is taken then.
void TestFileFollow::changeWhileBrokenBytesAreSaidWaits()
{
    const QString path = fixture(Bom + "bad\xFF\r\n");
    m_follow->setShownPath(path);
    m_follow->setFollowing(true);
    QSignalSpy reported(&m_follow->watch(), &MessageFileWatch::contentChanged);
    bool told = false;
    connect(m_follow.get(), &MessageFileFollow::invalidBytesLoaded, this, [&] {
        told = true;
        QVERIFY(writeBytes(path, Bom + "changed\r\n"));
        QTRY_COMPARE(reported.count(), 1);
        QVERIFY(!m_said->hasText(u"UTF-8 (BOM) changed\n"_qs));
    });
    m_follow->load(path);
    QVERIFY(told);
    QVERIFY(!m_said->hasText(u"UTF-8 (BOM) changed\n"_qs));
    QTRY_VERIFY(m_said->hasText(u"UTF-8 (BOM) changed\n"_qs));
    QCOMPARE(reported.count(), 1);
}

void TestFileFollow::failedLoadChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // none: a folder
    QTest::newRow("missing") << u"missing.txt"_qs << QByteArray();
    QTest::newRow("a folder") << u"folder.txt"_qs << QByteArray();
    QTest::newRow("beyond the size limit")
        << u"large.txt"_qs << QByteArray(MaxMessageFileBytes + 1, 'a');
}

// A file that cannot be read throws naming it, and nothing is said or changed: the text, the
// file followed and its encoding stay.
void TestFileFollow::failedLoadChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    loadFollowed("日本語のテキスト\n");
    const QString path = m_dir->filePath(name);
    if (name == u"folder.txt"_qs)
        QVERIFY(QDir().mkdir(path));
    else if (!bytes.isEmpty())
        QVERIFY(writeBytes(path, bytes));

    QString message;
    try {
        m_follow->load(path);
    } catch (const EFileError& error) {
        message = error.message();
    }
    QVERIFY2(message.contains(path), qPrintable(message));
    QCOMPARE(m_said->lines, QStringList());
    QCOMPARE(m_said->notices, QStringList());
    QCOMPARE(m_follow->path(), m_path);
    QCOMPARE(m_follow->encoding(), MessageEncoding::Utf8);
    QVERIFY(m_follow->following());
}

enum class Trouble { Deleted, FolderInItsPlace };
Q_DECLARE_METATYPE(Trouble)

void TestFileFollow::troubleIsSaidOnce_data()
{
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<QByteArray>("back");
    QTest::addColumn<QStringList>("notices");

    QTest::newRow("deleted") << Trouble::Deleted << Bom + "back\r\n"
                             << QStringList({u"Missing, said"_qs, u"None, said"_qs});
    QTest::newRow("a folder in its place")
        << Trouble::FolderInItsPlace << Bom + "back\r\n"
        << QStringList({u"Unreadable, said"_qs, u"None, said"_qs});
    // Said once the file is back, which has more to say before.
    QTest::newRow("back with broken bytes")
        << Trouble::Deleted << Bom + "back\xFF\r\n"
        << QStringList({u"Missing, said"_qs, u"None, said"_qs, u"BrokenBytes, said"_qs});
}

// A followed file that goes or cannot be read is said once, naming it; its new text is taken
// as soon as it is back, and the notice ends once it has stayed back.
void TestFileFollow::troubleIsSaidOnce()
{
    QFETCH(Trouble, trouble);
    QFETCH(QByteArray, back);
    QFETCH(QStringList, notices);
    loadFollowed(Bom + "before\r\n");

    QVERIFY(QFile::remove(m_path));
    if (trouble == Trouble::FolderInItsPlace)
        QVERIFY(QDir().mkdir(m_path));
    QTRY_COMPARE(m_said->notices.size(), 1);
    QCOMPARE(m_said->lines, QStringList()); // the text stays
    if (trouble == Trouble::FolderInItsPlace)
        QVERIFY(QDir().rmdir(m_path));
    QVERIFY(replaceByRename(m_path, back));
    QTRY_COMPARE(m_said->notices.size(), notices.size());
    QCOMPARE(m_said->notices, notices);
    for (const QString& text : std::as_const(m_said->texts))
        QVERIFY2(text.contains(m_path), qPrintable(text));
    QVERIFY(
        m_said->hasText(u"UTF-8 (BOM) "_qs + messageTextFromFile(back, MessageEncoding::Utf8Bom)));
}

// Broken bytes in a followed file's new text are said once while they last, a clean reload
// ends them, and following switched off has nothing more to say.
void TestFileFollow::brokenBytesAreSaidWhileTheyLast()
{
    loadFollowed(Bom + "clean\r\n");
    QVERIFY(writeBytes(m_path, Bom + "bad\xFF\r\n"));
    QTRY_COMPARE(m_said->notices, QStringList({u"BrokenBytes, said"_qs}));
    QVERIFY2(m_said->texts.first().contains(u" 1 個"_qs), qPrintable(m_said->texts.first()));
    QVERIFY(writeBytes(m_path, Bom + "still bad\xFF\xFE\r\n"));
    QTRY_COMPARE(m_follow->brokenBytes(), 2);
    QVERIFY(writeBytes(m_path, Bom + "clean again\r\n"));
    QTRY_COMPARE(m_follow->brokenBytes(), 0);
    QVERIFY(writeBytes(m_path, Bom + "bad again\xFF\r\n"));
    QTRY_COMPARE(m_follow->brokenBytes(), 1);
    m_follow->setFollowing(false);
    QCOMPARE(m_said->notices,
             QStringList(
                 {u"BrokenBytes, said"_qs, u"None, said"_qs, u"BrokenBytes, said"_qs, u"None"_qs}));
    QCOMPARE(m_said->lines.count(u"invalid bytes"_qs), 0);
}

// Unsaved edits, then a change, more changes and the file gone and back meanwhile: one
// question, nothing taken yet.
void TestFileFollow::askQuestion()
{
    loadFollowed("file\r\n");
    m_follow->setTextEdited(true);
    QVERIFY(writeBytes(m_path, "changed once\r\n"));
    QTRY_COMPARE(m_said->lines, QStringList({u"question "_qs + m_path}));
    QVERIFY(writeBytes(m_path, "changed twice\r\n"));
    QVERIFY(QFile::remove(m_path));
    QTRY_COMPARE(m_said->notices, QStringList({u"Missing, said"_qs}));
    QVERIFY(replaceByRename(m_path, "newest\r\n"));
    // Over once the file has stayed back, which it was read for.
    QTRY_COMPARE(m_said->notices, QStringList({u"Missing, said"_qs, u"None, said"_qs}));
    QCOMPARE(m_said->lines, QStringList({u"question "_qs + m_path}));
}

void TestFileFollow::unsavedEditsWaitForTheAnswer_data()
{
    QTest::addColumn<bool>("take");
    QTest::addColumn<bool>("otherShown"); // the path shown names another file meanwhile
    QTest::addColumn<bool>("taken");
    QTest::newRow("take the file's") << true << false << true;
    QTest::newRow("keep the edits") << false << false << false;
    QTest::newRow("take, another file shown") << true << true << false;
}

// The answer takes the file's newest content, or nothing.
void TestFileFollow::unsavedEditsWaitForTheAnswer()
{
    QFETCH(bool, take);
    QFETCH(bool, otherShown);
    QFETCH(bool, taken);
    askQuestion();
    if (otherShown)
        m_follow->setShownPath(m_dir->filePath(QStringLiteral("other.txt")));
    m_said->clear();
    m_follow->answerQuestion(take);
    QCOMPARE(m_said->hasText(u"Shift-JIS newest\n"_qs), taken);
    QCOMPARE(m_said->lines.size(), taken ? 3 : 0);
    // Asked anew for the next change.
    if (!otherShown) {
        m_follow->setTextEdited(true);
        QVERIFY(writeBytes(m_path, "after the answer\r\n"));
        QTRY_COMPARE(m_said->lines.count(u"question "_qs + m_path), 1);
    }
}

void TestFileFollow::questionIsWithdrawn_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("another file loaded") << false;
    QTest::newRow("the edits saved") << true;
}

// A question about text that is now another file's, or saved, is withdrawn before anything
// else is said, and a late answer takes nothing.
void TestFileFollow::questionIsWithdrawn()
{
    QFETCH(bool, save);
    askQuestion();
    m_said->clear();
    if (save) {
        QVERIFY(writeBytes(m_path, "my file\r\n"));
        m_follow->saved(m_path, "my file\r\n");
    } else {
        const QString other = m_dir->filePath(QStringLiteral("other.txt"));
        QVERIFY(writeBytes(other, "other\r\n"));
        m_follow->load(other);
        m_follow->setShownPath(other);
    }
    QVERIFY(!m_said->lines.isEmpty());
    QCOMPARE(m_said->lines.first(), u"question withdrawn"_qs);
    m_said->clear();
    m_follow->answerQuestion(true);
    QCOMPARE(m_said->lines, QStringList());
}

QTEST_GUILESS_MAIN(TestFileFollow)
#include "tst_filefollow.moc"
