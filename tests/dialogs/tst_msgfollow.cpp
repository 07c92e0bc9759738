// The message file's encoding in the settings dialog (load, save, the label beside the path)
// and following the file: changes written in place or by a rename reach the editor, also while
// they keep coming, unsaved edits are asked about in one box that holds nothing up, a file that
// goes or cannot be read is said once without a box, and the display finishes the line it
// shows before it goes on with the new text's first line.
#include "../messages/msgfile_fixture.h"
#include "../window/pimmain_fixture.h"

#include "dialogs/msgfollow.h"
#include "text/msgencoding.h"
#include "widgets/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace PimMainTesting;

namespace {

const QByteArray Bom("\xEF\xBB\xBF", 3);

QStringList& notices()
{
    static QStringList list;
    return list;
}

using MessageFileTesting::readBytes;

using MessageFileTesting::replaceByRename;
using MessageFileTesting::writeBytes;

QString editorText()
{
    return FormPimSet->MemoMsg->toPlainText();
}

MessageFollower& follower()
{
    return *FormPimSet->MsgFollower;
}

// The message boxes on the screen.
QList<QMessageBox*> openBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

QString mainTitle()
{
    return FormPimMain->windowTitle();
}

} // namespace

class TestMsgFollow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void encodingOfLoadAndSave_data();
    void encodingOfLoadAndSave();
    void shortUtf8ReadsAsUtf8_data();
    void shortUtf8ReadsAsUtf8();
    void followedFileKeepsItsEncoding_data();
    void followedFileKeepsItsEncoding();
    void chosenEncodingIsKeptForTheFile();
    void utf8FileComesBackByteForByte_data();
    void utf8FileComesBackByteForByte();
    void editedUtf8FileKeepsItsLineEnds_data();
    void editedUtf8FileKeepsItsLineEnds();
    void newTextIsSavedAsShiftJis();
    void brokenUtf8KeepsItsBytes();
    void optionIsStored();
    void followsChanges_data();
    void followsChanges();
    void unsavedEditsAreAskedAbout();
    void troubleOpensNoBox_data();
    void troubleOpensNoBox();
    void brokenBytesOfFollowedFileOpenNoBox();
    void growingFileIsShownWhileItGrows();
    void questionIsOneBoxThatHoldsNothingUp();
    void displayFinishesItsLine_data();
    void displayFinishesItsLine();

private:
    QString fixture(const QByteArray& bytes);
    void loadFollowed(const QByteArray& bytes);
    void sweepBlockingBoxes();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTimer> m_sweeper;
    int m_blockingBoxes = 0;
    QString m_path;
    int m_questions = 0;
    bool m_answer = false;
};

void TestMsgFollow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    notices().clear();
    SetInformationHook([](const QString& text) { notices() << text; });
    m_questions = 0;
    m_answer = false;
    MessageFollower::ReloadQuestionAnswer = [this](const QString& path) {
        ++m_questions;
        return path == m_path && m_answer;
    };
    createForms();
}

void TestMsgFollow::cleanup()
{
    m_sweeper.reset();
    destroyForms();
    SetInformationHook(nullptr);
    MessageFollower::ReloadQuestionAnswer = nullptr;
    TFormPimSet::FileDialogAnswer = nullptr;
    if (m_dir)
        QFile::setPermissions(m_dir->filePath(QStringLiteral("msg.txt")),
                              QFile::ReadOwner | QFile::WriteOwner);
    m_dir.reset();
}

QString TestMsgFollow::fixture(const QByteArray& bytes)
{
    m_path = m_dir->filePath(QStringLiteral("msg.txt"));
    if (!writeBytes(m_path, bytes))
        qFatal("cannot write %s", qPrintable(m_path));
    return m_path;
}

// Boxes that shows no hook but the real box: one that runs an event loop of its own, which
// holds up whatever called it, is counted and closed, so that the test goes on to say so.
void TestMsgFollow::sweepBlockingBoxes()
{
    Application::SetErrorSink(nullptr);
    SetInformationHook(nullptr);
    MessageFollower::ReloadQuestionAnswer = nullptr;
    m_blockingBoxes = 0;
    m_sweeper = std::make_unique<QTimer>();
    m_sweeper->setInterval(20);
    QObject::connect(m_sweeper.get(), &QTimer::timeout, [this] {
        if (QThread::currentThread()->loopLevel() == 0)
            return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++m_blockingBoxes;
            modal->close();
        }
    });
    m_sweeper->start();
}

// The file loaded as the user would, with following switched on by its check box.
void TestMsgFollow::loadFollowed(const QByteArray& bytes)
{
    FormPimSet->LoadMessageFile(fixture(bytes));
    follower().CheckBoxMsgFollow->click();
    QVERIFY(follower().following());
}

void TestMsgFollow::encodingOfLoadAndSave_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QByteArray>("shown"); // the first line as the display gets it
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("shift-jis") << sjis("日本語のﾃｷｽﾄ\r\n") << "Shift-JIS" << sjis("日本語のﾃｷｽﾄ")
                               << u"追加"_qs << sjis("日本語のﾃｷｽﾄ\r\n追加");
    QTest::newRow("utf-8") << QByteArray("日本語のテキスト\n") << "UTF-8"
                           << sjis("日本語のテキスト") << u"é😀"_qs
                           << QByteArray("日本語のテキスト\né😀");
    QTest::newRow("utf-8 with a byte order mark")
        << Bom + "ｶﾀｶﾅと漢字\r\n"
        << "UTF-8 (BOM)" << sjis("ｶﾀｶﾅと漢字") << u"한"_qs << Bom + "ｶﾀｶﾅと漢字\r\n한";
    // The display draws what CP932 can; the file keeps the character.
    QTest::newRow("utf-8 line with a character shift-jis lacks")
        << QByteArray("한국어 日本語\n") << "UTF-8" << QByteArray("??? ") + sjis("日本語")
        << u"x"_qs << QByteArray("한국어 日本語\nx");
}

// A file loads in its encoding, says so beside the path and is saved back in it, every
// character kept.
void TestMsgFollow::encodingOfLoadAndSave()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, label);
    QFETCH(QByteArray, shown);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    FormPimSet->LoadMessageFile(fixture(file));
    QCOMPARE(follower().LabelMsgEncoding->text(), label);
    QCOMPARE(FormPimSet->MessageLine(0), shown);

    QTextCursor cursor(FormPimSet->MemoMsg->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(typed);
    FormPimSet->BitBtnTxtFNameSav->click();
    QCOMPARE(errors(), QStringList());
    QCOMPARE(readBytes(m_path), saved);
    QCOMPARE(follower().LabelMsgEncoding->text(), label);

    // Another file loaded afterwards brings its own encoding.
    FormPimSet->LoadMessageFile(fixture(sjis("ｼﾌﾄJIS")));
    QCOMPARE(follower().LabelMsgEncoding->text(), QStringLiteral("Shift-JIS"));
}

void TestMsgFollow::shortUtf8ReadsAsUtf8_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("greeting") << u"こんにちは、世界"_qs;
    QTest::newRow("thanks") << u"お疲れさまでした"_qs;
    QTest::newRow("notice") << u"本日のお知らせ"_qs;
}

// Short Japanese UTF-8 without the mark, as Linux editors write it, is valid Shift-JIS too;
// it reads as UTF-8, and the display gets its characters, not "縺薙ｓ縺ｫ縺｡縺ｯ".
void TestMsgFollow::shortUtf8ReadsAsUtf8()
{
    QFETCH(QString, line);
    FormPimSet->LoadMessageFile(fixture(line.toUtf8() + '\n'));
    QCOMPARE(follower().LabelMsgEncoding->text(), QStringLiteral("UTF-8"));
    QCOMPARE(FormPimSet->MessageLine(0), encodeCp932(line));
}

void TestMsgFollow::followedFileKeepsItsEncoding_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("rewritten");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");

    QTest::newRow("utf-8 rewritten short")
        << QByteArray("日本語のテキスト\n") << QByteArray("こんにちは、世界\n")
        << u"こんにちは、世界\n"_qs << "UTF-8";
    // CA B2 alone reads as "ﾊｲ"; the file was UTF-8, so it stays U+02B2.
    QTest::newRow("utf-8 rewritten with bytes that look like shift-jis")
        << QByteArray("日本語のテキスト\n") << QByteArray("\xCA\xB2\n") << u"\u02B2\n"_qs
        << "UTF-8";
    QTest::newRow("shift-jis rewritten with bytes valid in both")
        << sjis("日本語のﾃｷｽﾄ\r\n") << QByteArray("今日は\r\n") << decodeCp932("今日は\n")
        << "Shift-JIS";
}

// A followed file keeps its encoding while its new bytes can be read so.
void TestMsgFollow::followedFileKeepsItsEncoding()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, rewritten);
    QFETCH(QString, text);
    QFETCH(QString, label);
    loadFollowed(first);
    QVERIFY(replaceByRename(m_path, rewritten));
    QTRY_COMPARE(editorText(), text);
    QCOMPARE(follower().LabelMsgEncoding->text(), label);
    QCOMPARE(errors(), QStringList());
}

// The page's choice reads the file again in the chosen encoding; it is stored (MSGTXENC) for
// the start-up file only, at once when the file is that one, else with the save that makes it
// so, and the next start reads the file in it. Another file starts as automatic.
void TestMsgFollow::chosenEncodingIsKeptForTheFile()
{
    QComboBox* combo = FormPimSet->TabSheetMsg->ComboBoxMsgEnc;
    const auto choose = [&](int index) {
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    };
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentIndex(), 0);
    // Below the save button, clear of the page's other controls.
    QVERIFY(!combo->geometry().intersects(FormPimSet->BitBtnTxtFNameSav->geometry()));
    QVERIFY(!combo->geometry().intersects(FormPimSet->MemoMsg->geometry()));

    const QByteArray bytes("今日は\r\n");
    FormPimSet->LoadMessageFile(fixture(bytes));
    QCOMPARE(editorText(), u"今日は\n"_qs);
    choose(1);
    QCOMPARE(editorText(), decodeCp932("今日は\n"));
    QCOMPARE(follower().LabelMsgEncoding->text(), QStringLiteral("Shift-JIS"));
    QCOMPARE(ReadMSGTXENC(), 0); // not the start-up file yet
    FormPimSet->BitBtnTxtFNameSav->click();
    QCOMPARE(errors(), QStringList());
    QCOMPARE(readBytes(m_path), bytes); // written back as read: nothing lost
    QCOMPARE(ReadMSGTXENC(), 1);

    // The next start.
    delete FormPimSet;
    FormPimSet = new TFormPimSet;
    ConnectForms(*FormPimMain, *FormPimSet);
    combo = FormPimSet->TabSheetMsg->ComboBoxMsgEnc;
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(editorText(), decodeCp932("今日は\n"));
    choose(2);
    QCOMPARE(editorText(), u"今日は\n"_qs);
    QCOMPARE(ReadMSGTXENC(), 2);
    choose(0);
    QCOMPARE(ReadMSGTXENC(), 0);

    choose(1);
    const QString other = m_dir->filePath(QStringLiteral("other.txt"));
    QVERIFY(writeBytes(other, sjis("別のﾌｧｲﾙ\r\n")));
    FormPimSet->LoadMessageFile(other);
    QCOMPARE(combo->currentIndex(), 0);
    choose(2); // another file: its choice is not stored
    QCOMPARE(ReadMSGTXENC(), 1);
    FormPimSet->LoadMessageFile(m_path);
    QCOMPARE(combo->currentIndex(), 1);
}

void TestMsgFollow::utf8FileComesBackByteForByte_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("count");

    QTest::newRow("lf") << QByteArray("一行目\n二行目\n") << 2;
    QTest::newRow("crlf") << QByteArray("一行目\r\n二行目\r\n") << 2;
    QTest::newRow("cr") << QByteArray("一行目\r二行目\r") << 2;
    QTest::newRow("mixed") << QByteArray("一行目\r\n二行目\n三行目\r四行目\n\n") << 5;
    QTest::newRow("no line end") << QByteArray("日本語のテキスト") << 1;
    QTest::newRow("byte order mark, lf") << Bom + "ｶﾀｶﾅと漢字\n二行目\n" << 2;
    // Characters the editor would take for line breaks, or drop, stay inside their line.
    QTest::newRow("line separator") << QByteArray("前の行\u2028後の行\n") << 1;
    QTest::newRow("paragraph separator") << QByteArray("前の行\u2029後の行\n") << 1;
    QTest::newRow("next line") << QByteArray("前の行\u0085後の行\n") << 1;
    QTest::newRow("noncharacter fdd0") << QByteArray("前の行\uFDD0後の行\n") << 1;
    QTest::newRow("noncharacter fdd1") << QByteArray("前の行\uFDD1後の行\n") << 1;
    QTest::newRow("all five beside each other, with the mark")
        << Bom + "\u2028\u2029\u0085\uFDD0\uFDD1\r\nx" << 2;
    QTest::newRow("byte order mark, broken sequences") << Bom + "A\xFF\nB\xE3\x81\n\xE2\x80\n" << 3;
}

// A UTF-8 file saved unedited comes back byte for byte: its line ends, its mark, characters
// that the editor cannot hold as they are, broken bytes.
void TestMsgFollow::utf8FileComesBackByteForByte()
{
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    FormPimSet->LoadMessageFile(fixture(file));
    QVERIFY(follower().encoding() != MessageEncoding::ShiftJis);
    QCOMPARE(FormPimSet->MessageCount(), count);
    // The display draws such a character as one that Shift-JIS lacks.
    if (file.startsWith("前の行"))
        QCOMPARE(FormPimSet->MessageLine(0), sjis("前の行?後の行"));
    FormPimSet->BitBtnTxtFNameSav->click();
    QVERIFY(errors().size() <= 1); // broken bytes are said once
    QCOMPARE(readBytes(m_path), file);
    // And so again, as the next start reads it.
    FormPimSet->LoadMessageFile(m_path);
    FormPimSet->BitBtnTxtFNameSav->click();
    QCOMPARE(readBytes(m_path), file);
}

void TestMsgFollow::editedUtf8FileKeepsItsLineEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("typed"); // at the end of the first line
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("lf") << QByteArray("一\n二\n") << u"追加"_qs << QByteArray("一追加\n二\n");
    QTest::newRow("cr") << QByteArray("一\r二\r") << u"\n追加"_qs << QByteArray("一\r追加\r二\r");
    // Each line keeps its own; a new one gets the file's most common.
    QTest::newRow("mixed") << QByteArray("一\r\n二\n三\n") << u"\n追加"_qs
                           << QByteArray("一\r\n追加\n二\n三\n");
    QTest::newRow("shift-jis is written with crlf")
        << sjis("一\n二\n") << u"追加"_qs << sjis("一追加\r\n二\r\n");
}

// An edited file keeps its line-end style, so that only the edited lines change.
void TestMsgFollow::editedUtf8FileKeepsItsLineEnds()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    FormPimSet->LoadMessageFile(fixture(file));
    QTextCursor cursor(FormPimSet->MemoMsg->document());
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(typed);
    FormPimSet->BitBtnTxtFNameSav->click();
    QCOMPARE(errors(), QStringList());
    QCOMPARE(readBytes(m_path), saved);
}

// Text that came from no file is written in Shift-JIS.
void TestMsgFollow::newTextIsSavedAsShiftJis()
{
    QCOMPARE(follower().LabelMsgEncoding->text(), QStringLiteral("Shift-JIS"));
    TFormPimSet::FileDialogAnswer = [&](QFileDialog& dialog) {
        dialog.setDirectory(m_dir->path());
        dialog.selectFile(QStringLiteral("new.txt"));
        return true;
    };
    FormPimSet->BitBtnTxtFNameSav->click();
    QCOMPARE(readBytes(m_dir->filePath(QStringLiteral("new.txt"))),
             sjis("ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ\r\nVersion 1.00\r\n"));
}

// Broken UTF-8 behind a byte order mark reads as UTF-8 with its bad bytes kept: the user is
// told once, and a save writes the very same bytes.
void TestMsgFollow::brokenUtf8KeepsItsBytes()
{
    const QByteArray file = Bom + "一行目\xFF\r\n二\xE3\x81行目\r\n";
    FormPimSet->LoadMessageFile(fixture(file));
    QCOMPARE(follower().LabelMsgEncoding->text(), QStringLiteral("UTF-8 (BOM)"));
    QCOMPARE(errors().size(), 1);
    QVERIFY2(errors().first().contains(m_path) && errors().first().contains(u" 3 個"_qs),
             qPrintable(errors().first()));
    QCOMPARE(FormPimSet->MessageLine(0), sjis("一行目") + "\xFF");
    FormPimSet->BitBtnTxtFNameSav->click();
    QCOMPARE(readBytes(m_path), file);
    QCOMPARE(errors().size(), 1);
}

// Off by default; the check box writes MSGFOLLOW at once, and the next showing reads it.
void TestMsgFollow::optionIsStored()
{
    FormPimSet->LoadMessageFile(fixture("a\r\n"));
    QVERIFY(!follower().CheckBoxMsgFollow->isChecked());
    QVERIFY(!follower().following());

    follower().CheckBoxMsgFollow->click();
    QCOMPARE(ReadMSGFOLLOW(), 1);
    QVERIFY(follower().following());
    follower().CheckBoxMsgFollow->click();
    QCOMPARE(ReadMSGFOLLOW(), 0);
    QVERIFY(!follower().following());

    WriteMSGFOLLOW(1);
    FormPimSet->show();
    QVERIFY(follower().CheckBoxMsgFollow->isChecked());
    QVERIFY(follower().following());
    FormPimSet->reject();
}

void TestMsgFollow::followsChanges_data()
{
    QTest::addColumn<bool>("byRename");
    QTest::newRow("written in place") << false;
    QTest::newRow("replaced by a rename") << true;
}

// Each change reaches the editor, in the encoding of the new bytes; after a rename the new
// file is watched in turn.
void TestMsgFollow::followsChanges()
{
    QFETCH(bool, byRename);
    loadFollowed(sjis("古い行\r\n"));
    const auto change = [&](const QByteArray& bytes) {
        return byRename ? replaceByRename(m_path, bytes) : writeBytes(m_path, bytes);
    };
    QVERIFY(change(QByteArray("新しい行です\n二行目\n")));
    QTRY_COMPARE(editorText(), QStringLiteral("新しい行です\n二行目\n"));
    QCOMPARE(follower().LabelMsgEncoding->text(), QStringLiteral("UTF-8"));
    QVERIFY(!FormPimSet->MemoMsg->document()->isModified());

    QVERIFY(change(sjis("三度目\r\n")));
    QTRY_COMPARE(editorText(), QStringLiteral("三度目\n"));
    QCOMPARE(follower().LabelMsgEncoding->text(), QStringLiteral("Shift-JIS"));
    // The file that took the old one's place is watched itself, not only through its folder.
    QVERIFY(writeBytes(m_path, sjis("四度目\r\n")));
    QTRY_COMPARE(editorText(), QStringLiteral("四度目\n"));

    QCOMPARE(m_questions, 0);
    QCOMPARE(notices(), QStringList());
    QCOMPARE(errors(), QStringList());
}

// With unsaved edits the user is asked, once for each change: keeping the edits leaves the
// editor alone, taking the file's text replaces them.
void TestMsgFollow::unsavedEditsAreAskedAbout()
{
    loadFollowed("file\r\n");
    FormPimSet->MemoMsg->setFocus();
    QTest::keyClicks(FormPimSet->MemoMsg, "my ");
    const QString edited = editorText();
    QCOMPARE(edited, QStringLiteral("my file\n"));

    m_answer = false;
    QVERIFY(writeBytes(m_path, "changed once\r\n"));
    QTRY_COMPARE(m_questions, 1);
    QCOMPARE(editorText(), edited);
    // The same bytes written again are no new change.
    QVERIFY(writeBytes(m_path, "changed once\r\n"));

    m_answer = true;
    QVERIFY(replaceByRename(m_path, "changed twice\r\n"));
    QTRY_COMPARE(editorText(), QStringLiteral("changed twice\n"));
    QCOMPARE(m_questions, 2);
    QVERIFY(!FormPimSet->MemoMsg->document()->isModified());
}

enum class Trouble { Deleted, FolderInItsPlace, NoPermission };
Q_DECLARE_METATYPE(Trouble)

void TestMsgFollow::troubleOpensNoBox_data()
{
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<QString>("state"); // in the window's title meanwhile
    QTest::newRow("deleted") << Trouble::Deleted << u" [ﾒｯｾｰｼﾞﾌｧｲﾙなし]"_qs;
    QTest::newRow("a folder in its place")
        << Trouble::FolderInItsPlace << u" [ﾒｯｾｰｼﾞﾌｧｲﾙを読めません]"_qs;
    QTest::newRow("no permission") << Trouble::NoPermission << u" [ﾒｯｾｰｼﾞﾌｧｲﾙを読めません]"_qs;
}

// A followed file that goes or cannot be read opens no box: it is said once, in the window's
// title and at the path field, the text stays, and the file's new text is taken as soon as it
// is back; once it has stayed back the notice is gone. Other files coming and going in the
// folder say nothing.
void TestMsgFollow::troubleOpensNoBox()
{
    QFETCH(Trouble, trouble);
    QFETCH(QString, state);
    if (trouble == Trouble::NoPermission && geteuid() == 0)
        QSKIP("root reads a file of mode 000");
    loadFollowed("before\r\n");
    sweepBlockingBoxes();
    const QString title = mainTitle();
    QSignalSpy titles(FormPimMain, &QWidget::windowTitleChanged);

    if (trouble == Trouble::NoPermission) {
        QVERIFY(QFile::setPermissions(m_path, {}));
    } else {
        QVERIFY(QFile::remove(m_path));
        if (trouble == Trouble::FolderInItsPlace)
            QVERIFY(QDir().mkdir(m_path));
    }
    QTRY_COMPARE(mainTitle(), title + state);
    const QString notice = FormPimSet->EditTxtFileName->toolTip();
    QVERIFY2(notice.contains(m_path), qPrintable(notice));
    QCOMPARE(editorText(), QStringLiteral("before\n"));
    QCOMPARE(FormPimSet->MessageLine(0), QByteArray("before"));
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("other.txt")), "x"));

    if (trouble == Trouble::NoPermission) {
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(writeBytes(m_path, "back again\r\n"));
    } else {
        if (trouble == Trouble::FolderInItsPlace)
            QVERIFY(QDir().rmdir(m_path));
        QVERIFY(replaceByRename(m_path, "back again\r\n"));
    }
    QTRY_COMPARE(editorText(), QStringLiteral("back again\n"));
    QTRY_COMPARE(mainTitle(), title);
    QCOMPARE(FormPimSet->EditTxtFileName->toolTip(), QString());
    // Followed again, as before.
    QVERIFY(writeBytes(m_path, "and again\r\n"));
    QTRY_COMPARE(editorText(), QStringLiteral("and again\n"));

    QCOMPARE(titles.count(), 2);
    QCOMPARE(m_blockingBoxes, 0);
    QCOMPARE(openBoxes(), QList<QMessageBox*>());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Broken UTF-8 in a followed file's new text is said at the path field, once while it lasts,
// and not in a box; a reload that reads clean ends it.
void TestMsgFollow::brokenBytesOfFollowedFileOpenNoBox()
{
    loadFollowed(Bom + "clean\r\n");
    sweepBlockingBoxes();
    QVERIFY(writeBytes(m_path, Bom + "bad\xFF\r\n"));
    QTRY_COMPARE(editorText().left(3), QStringLiteral("bad"));
    const QString notice = FormPimSet->EditTxtFileName->toolTip();
    QVERIFY2(notice.contains(m_path) && notice.contains(u" 1 個"_qs), qPrintable(notice));
    QVERIFY(writeBytes(m_path, Bom + "still bad\xFF\xFE\r\n"));
    QTRY_COMPARE(editorText().left(9), QStringLiteral("still bad"));
    QCOMPARE(FormPimSet->EditTxtFileName->toolTip(), notice);
    QVERIFY(writeBytes(m_path, Bom + "clean again\r\n"));
    QTRY_COMPARE(editorText(), QStringLiteral("clean again\n"));
    QCOMPARE(FormPimSet->EditTxtFileName->toolTip(), QString());
    QCOMPARE(m_blockingBoxes, 0);
    QCOMPARE(openBoxes(), QList<QMessageBox*>());
}

// A file appended to every 100 ms, faster than the watch's quiet interval, is read while it
// grows: the editor takes new lines before the appends end, each time the file as it was.
void TestMsgFollow::growingFileIsShownWhileItGrows()
{
    loadFollowed("line 0\n");
    QSignalSpy reloads(FormPimSet, &TFormPimSet::messagesAboutToReload);
    constexpr int Appends = 60;
    int appended = 0;
    QByteArray written = "line 0\n";
    QTimer appender;
    appender.setInterval(100);
    QObject::connect(&appender, &QTimer::timeout, [&] {
        const QByteArray line = QByteArray("line ") + QByteArray::number(++appended) + '\n';
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(line) == line.size())
            written += line;
        if (appended == Appends)
            appender.stop();
    });
    appender.start();

    QTRY_VERIFY_WITH_TIMEOUT(reloads.count() >= 3, Appends * 100 * 3 / 4);
    QVERIFY2(appender.isActive(), qPrintable(QStringLiteral("%1 appends").arg(appended)));
    const QByteArray shown = editorText().toUtf8();
    QVERIFY2(shown.size() > 7 && written.startsWith(shown), shown.constData());
    appender.stop();
    QTRY_COMPARE(editorText().toUtf8(), written);
}

// With unsaved edits, a change opens one question, and it holds nothing up: further changes,
// and the file gone and back meanwhile, open no other box; the answer takes the newest text.
void TestMsgFollow::questionIsOneBoxThatHoldsNothingUp()
{
    loadFollowed("file\r\n");
    sweepBlockingBoxes();
    FormPimSet->MemoMsg->setFocus();
    QTest::keyClicks(FormPimSet->MemoMsg, "my ");

    QVERIFY(writeBytes(m_path, "changed once\r\n"));
    QTRY_COMPARE(openBoxes().size(), 1);
    QMessageBox* question = openBoxes().first();
    QVERIFY2(question->text().contains(m_path), qPrintable(question->text()));
    QVERIFY(writeBytes(m_path, "changed twice\r\n"));
    QVERIFY(QFile::remove(m_path));
    const QString title = mainTitle().section(u" [ﾒｯｾｰｼﾞ"_qs, 0, 0);
    QTRY_COMPARE(mainTitle(), title + u" [ﾒｯｾｰｼﾞﾌｧｲﾙなし]"_qs);
    QVERIFY(replaceByRename(m_path, "newest\r\n"));
    // Over once the file has stayed back, which it was read for.
    QTRY_COMPARE(mainTitle(), title);
    QCOMPARE(openBoxes(), QList<QMessageBox*>({question}));
    QCOMPARE(editorText(), QStringLiteral("my file\n"));

    QPushButton* take = nullptr;
    for (QAbstractButton* button : question->buttons()) {
        if (button->text() == u"ﾌｧｲﾙの内容にする(&F)"_qs)
            take = qobject_cast<QPushButton*>(button);
    }
    QVERIFY(take);
    take->click();
    QCOMPARE(editorText(), QStringLiteral("newest\n"));
    QTRY_COMPARE(openBoxes(), QList<QMessageBox*>());
    QCOMPARE(m_blockingBoxes, 0);
}

void TestMsgFollow::displayFinishesItsLine_data()
{
    QTest::addColumn<int>("mode");
    for (int mode = 0; mode <= 4; ++mode)
        QTest::addRow("mode %d", mode) << mode;
}

// A reload in the middle of a line changes nothing that is shown: the line is finished as it
// was, and the next line is the new text's first, whatever line the old one was.
void TestMsgFollow::displayFinishesItsLine()
{
    QFETCH(int, mode);
    const bool stringMode = mode == 0 || mode == 3;
    loadFollowed("ABCD\r\nEFGH\r\n");
    startInMode(mode);
    QByteArray firstShown = stringMode ? QByteArray("ABCD") : QByteArray("AB");
    for (int i = 0; i < 1000 && FormPimMain->LabelMsgStr->Caption() != firstShown; ++i)
        tick();
    if (stringMode)
        tick(); // on its way out
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), firstShown);

    QVERIFY(writeBytes(m_path, "WXYZ\r\nQRST\r\n"));
    QTRY_COMPARE(editorText(), QStringLiteral("WXYZ\nQRST\n"));

    QList<QByteArray> captions;
    for (int i = 0; i < 2000 && captions.size() < 30; ++i) {
        tick();
        const QByteArray caption = FormPimMain->LabelMsgStr->Caption();
        if (captions.isEmpty() || captions.last() != caption)
            captions.append(caption);
    }
    // The old line goes on to its end, then the new text's first line starts.
    captions.removeAll(QByteArray());
    const qsizetype next = captions.indexOf(stringMode ? QByteArray("WXYZ") : QByteArray("W"));
    QVERIFY2(next > 0, captions.join('|').constData());
    QCOMPARE(captions.at(next - 1), QByteArray("ABCD"));
    for (qsizetype i = 0; i < next; ++i)
        QVERIFY2(QByteArray("ABCD").startsWith(captions.at(i)), captions.join('|').constData());
}

QTEST_MAIN(TestMsgFollow)
#include "tst_msgfollow.moc"
