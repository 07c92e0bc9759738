// The message page and its text file as the user sees them: the editor, the path field and
// the setting after loads and saves, the filling at creation and at showing, the reference and
// save buttons, the questions and boxes of reads and saves that fail. What a file's bytes read
// as and what a save writes are the message file's own tests (tests/messages).
#include "pimset_fixture.h"

#include "messages/msgfile.h"
#include "text/cp932.h"
#include "types/errors.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using Lines = QList<QByteArray>;
using namespace PimSetTesting;

namespace {

Lines messageList(const TFormPimSet& form)
{
    Lines lines;
    for (int i = 0; i < form.MessageCount(); ++i)
        lines.append(form.MessageLine(i));
    return lines;
}

const Lines BuiltInLines = {sjis("ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ"), QByteArray("Version 1.00")};

// Mounts made here stay inside this test process: it gets a mount namespace of its own.
bool privateMounts()
{
    static const bool available = [] {
        return geteuid() == 0 && unshare(CLONE_NEWNS) == 0
            && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return available;
}

} // namespace

class TestPimSetMessages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void lineEnds();
    void builtInLinesWithoutSetting();
    void settingFileLoadedAtCreation();
    void deletedSettingFileLeavesStalePathUntilShown();
    void showReloadsSettingFileOverEdits();
    void pathNamingNoFile_data();
    void pathNamingNoFile();
    void unreadableFile_data();
    void unreadableFile();
    void unreadableFileAtCreation();
    void referenceButton();
    void openFilterMatchesAnyLetterCase();
    void saveToExistingFile();
    void saveThroughDialog_data();
    void saveThroughDialog();
    void pathOutsideShiftJisIsNotStored();
    void relativePathIsKeptFull();
    void refusedSave_data();
    void refusedSave();
    void editTakesEffectAtOnce();
    void lineSeparatorsBecomeLineBreaks_data();
    void lineSeparatorsBecomeLineBreaks();
    void unstorableCharactersAskBeforeSaving_data();
    void unstorableCharactersAskBeforeSaving();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void fileAtTheLimitsLoads();
    void saveRefusesSpecialFile();
    void saveRefusesWhatLoadRefuses_data();
    void saveRefusesWhatLoadRefuses();

private:
    QString fixture(const QString& name, const QByteArray& bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPimSetMessages::initTestCase()
{
    Application::SetErrorSink(collectError);
}

void TestPimSetMessages::init()
{
    startTest();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPimSetMessages::cleanup()
{
    endTest();
    m_dir.reset();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

QString TestPimSetMessages::fixture(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    writeBytes(path, bytes);
    return path;
}

// Loading shows the hourglass meanwhile, then the file's lines and its path, and writes no
// setting; saving unedited gives the bytes back with CR LF.
void TestPimSetMessages::lineEnds()
{
    const QByteArray file("A\r\nB\nC\rD");
    const Lines lines {"A", "B", "C", "D"};
    const QByteArray saved("A\r\nB\r\nC\r\nD");
    createForms();
    const QString path = fixture(QStringLiteral("msg.txt"), file);
    Qt::CursorShape cursorWhileLoading = Qt::ArrowCursor;
    connect(FormPimSet->MemoMsg, &QPlainTextEdit::textChanged, FormPimSet, [&] {
        if (const QCursor* cursor = QApplication::overrideCursor())
            cursorWhileLoading = cursor->shape();
    });

    FormPimSet->LoadMessageFile(path);
    QCOMPARE(cursorWhileLoading, Qt::WaitCursor);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(messageList(*FormPimSet), lines);
    QCOMPARE(FormPimSet->MessageLine(-1), QByteArray());
    QCOMPARE(FormPimSet->MessageLine(int(lines.size())), QByteArray());
    QCOMPARE(FormPimSet->EditTxtFileName->text(), path);
    QCOMPARE(ReadMSGTXFL(), QByteArray()); // loading never writes the setting

    FormPimSet->BitBtnTxtFNameSav->click();
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(readBytes(path), saved);
}

void TestPimSetMessages::builtInLinesWithoutSetting()
{
    createForms();
    QCOMPARE(messageList(*FormPimSet), BuiltInLines);
    QCOMPARE(FormPimSet->EditTxtFileName->text(), QString());
    QVERIFY(FormPimSet->BitBtnTxtFNameSav->isEnabled());
}

// The setting holds the path in Shift-JIS; a Japanese file name comes back as it was.
void TestPimSetMessages::settingFileLoadedAtCreation()
{
    const QString path = fixture(QStringLiteral("メッセージ.txt"), sjis("一行目\r\n二行目\r\n"));
    WriteMSGTXFL(encodeCp932(path));
    createForms();
    QCOMPARE(messageList(*FormPimSet), (Lines {sjis("一行目"), sjis("二行目")}));
    QCOMPARE(FormPimSet->EditTxtFileName->text(), path);
    QCOMPARE(g_errors, QStringList());
}

void TestPimSetMessages::deletedSettingFileLeavesStalePathUntilShown()
{
    const QString path = m_dir->filePath(QStringLiteral("deleted.txt"));
    WriteMSGTXFL(encodeCp932(path));
    createForms();
    QCOMPARE(messageList(*FormPimSet), BuiltInLines);
    QCOMPARE(FormPimSet->EditTxtFileName->text(), path);

    FormPimSet->show();
    QCOMPARE(FormPimSet->EditTxtFileName->text(), QString());
    QCOMPARE(messageList(*FormPimSet), BuiltInLines);
    QCOMPARE(g_errors, QStringList());
}

// An emptied path field makes the next show load the setting's file again, over the edits.
void TestPimSetMessages::showReloadsSettingFileOverEdits()
{
    const QString path = fixture(QStringLiteral("start.txt"), "one\r\ntwo\r\n");
    WriteMSGTXFL(encodeCp932(path));
    createForms();
    FormPimSet->show();
    FormPimSet->EditTxtFileName->clear();
    FormPimSet->MemoMsg->setPlainText(QStringLiteral("edited"));
    FormPimSet->reject();

    FormPimSet->show();
    QCOMPARE(FormPimSet->EditTxtFileName->text(), path);
    QCOMPARE(messageList(*FormPimSet), (Lines {"one", "two"}));
}

void TestPimSetMessages::pathNamingNoFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << QStringLiteral("missing.txt");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("empty path") << QString();
}

// A path that names no file empties the path field, keeps the lines and reports nothing.
void TestPimSetMessages::pathNamingNoFile()
{
    QFETCH(QString, name);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    createForms();
    FormPimSet->EditTxtFileName->setText(QStringLiteral("/some/path"));
    FormPimSet->LoadMessageFile(name.isEmpty() ? name : m_dir->filePath(name));
    QCOMPARE(FormPimSet->EditTxtFileName->text(), QString());
    QCOMPARE(messageList(*FormPimSet), BuiltInLines);
    QCOMPARE(g_errors, QStringList());
}

void TestPimSetMessages::unreadableFile_data()
{
    MessageFileTesting::addUnreadableFileRows();
}

// A file that exists but cannot be read ends the load with an error naming the file and the
// system's reason; the editor keeps its lines and the cursor comes back.
void TestPimSetMessages::unreadableFile()
{
    QFETCH(QString, how);
    QFETCH(int, reason);
    QString none;
    const QString path = MessageFileTesting::makeUnreadableFile(QDir(m_dir->path()), how, none);
    if (path.isEmpty())
        QSKIP(qPrintable(none));
    createForms();
    try {
        FormPimSet->LoadMessageFile(path);
        QFAIL("the load did not fail");
    } catch (const EFileError& error) {
        QVERIFY2(error.message().contains(path)
                     && error.message().contains(QString::fromLocal8Bit(std::strerror(reason))),
                 qPrintable(error.message()));
    }
    QCOMPARE(messageList(*FormPimSet), BuiltInLines);
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // Through the reference button the central error box shows it.
    TFormPimSet::FileDialogAnswer = [&](QFileDialog& dialog) {
        dialog.selectFile(path);
        return true;
    };
    FormPimSet->BitBtnTxtFNameRef->click();
    QCOMPARE(g_errors.size(), 1);
    QVERIFY(g_errors.first().contains(path));
    QCOMPARE(messageList(*FormPimSet), BuiltInLines);
}

void TestPimSetMessages::unreadableFileAtCreation()
{
    const QString path = QStringLiteral("/proc/self/mem");
    if (!QFileInfo(path).isFile())
        QSKIP("no /proc/self/mem here");
    WriteMSGTXFL(encodeCp932(path));
    createForms();
    QCOMPARE(g_errors.size(), 1);
    QVERIFY(g_errors.first().contains(path));
    QCOMPARE(FormPimSet->MessageCount(), 0);
    QCOMPARE(FormPimSet->EditTxtFileName->text(), path);
}

// The open dialog is primed with the current file; the chosen file is loaded, the setting
// stays; a cancel changes nothing.
void TestPimSetMessages::referenceButton()
{
    const QString first = fixture(QStringLiteral("first.txt"), "first\r\n");
    const QString second = fixture(QStringLiteral("second.TXT"), "second\r\n");
    createForms();
    FormPimSet->LoadMessageFile(first);

    QString primedFolder, primedName;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    TFormPimSet::FileDialogAnswer = [&](QFileDialog& dialog) {
        primedFolder = dialog.directory().absolutePath();
        primedName = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        mode = dialog.fileMode();
        return false;
    };
    FormPimSet->BitBtnTxtFNameRef->click();
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QCOMPARE(primedFolder, QDir(m_dir->path()).absolutePath());
    QCOMPARE(primedName, QStringLiteral("first.txt"));
    QCOMPARE(messageList(*FormPimSet), Lines {"first"});

    TFormPimSet::FileDialogAnswer = [&](QFileDialog& dialog) {
        dialog.selectFile(second);
        return true;
    };
    FormPimSet->BitBtnTxtFNameRef->click();
    QCOMPARE(messageList(*FormPimSet), Lines {"second"});
    QCOMPARE(FormPimSet->EditTxtFileName->text(), second);
    QCOMPARE(ReadMSGTXFL(), QByteArray());
}

// The text filter shows as written and lists ".txt" in any letter case; "all files" lists
// names without a dot too.
void TestPimSetMessages::openFilterMatchesAnyLetterCase()
{
    for (const char* name : {"a.txt", "B.TXT", "c.TxT", "d.doc", "noext"})
        fixture(QString::fromLatin1(name), "x");
    createForms();
    QFileDialog& dialog = *FormPimSet->OpenDialog1();
    dialog.setDirectory(m_dir->path());
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    QCOMPARE(types->count(), 2);
    QCOMPARE(types->itemText(0), QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ(*.TXT)"));
    QCOMPARE(types->itemText(1), QStringLiteral("すべてのﾌｧｲﾙ(*.*)"));

    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    dialog.selectNameFilter(dialog.nameFilters().at(0));
    QTRY_COMPARE(listedNames(dialog, m_dir->path()), (QStringList {"B.TXT", "a.txt", "c.TxT"}));
    dialog.selectNameFilter(dialog.nameFilters().at(1));
    QTRY_COMPARE(listedNames(dialog, m_dir->path()),
                 (QStringList {"B.TXT", "a.txt", "c.TxT", "d.doc", "noext"}));
    QCOMPARE(FormPimSet->SaveDialog1()->nameFilters().size(), 1);
    QCOMPARE(FormPimSet->SaveDialog1()->nameFilters().at(0), dialog.nameFilters().at(0));
}

// A save over the current file replaces it, keeps its permissions, writes the setting and
// disables the button; any edit or path change enables it again.
void TestPimSetMessages::saveToExistingFile()
{
    const QString path = fixture(QStringLiteral("msg.txt"), "old\n");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    createForms();
    FormPimSet->LoadMessageFile(path);
    FormPimSet->MemoMsg->setPlainText(QStringLiteral("new\nlines"));
    QVERIFY(FormPimSet->BitBtnTxtFNameSav->isEnabled());

    FormPimSet->BitBtnTxtFNameSav->click();
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(readBytes(path), QByteArray("new\r\nlines"));
    QCOMPARE(QFile::permissions(path),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser
                 | QFile::WriteUser);
    QCOMPARE(ReadMSGTXFL(), encodeCp932(path));
    QVERIFY(!FormPimSet->BitBtnTxtFNameSav->isEnabled());

    FormPimSet->MemoMsg->setFocus();
    QTest::keyClick(FormPimSet->MemoMsg, Qt::Key_X);
    QVERIFY(FormPimSet->BitBtnTxtFNameSav->isEnabled());

    FormPimSet->BitBtnTxtFNameSav->click();
    QVERIFY(!FormPimSet->BitBtnTxtFNameSav->isEnabled());
    FormPimSet->EditTxtFileName->setText(path + QLatin1Char('x'));
    QVERIFY(FormPimSet->BitBtnTxtFNameSav->isEnabled());
}

void TestPimSetMessages::saveThroughDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("existedBefore");

    QTest::newRow("name without extension gets TXT") << "memo"
                                                     << "memo.TXT" << false;
    QTest::newRow("name with extension") << "memo.txt"
                                         << "memo.txt" << false;
    QTest::newRow("existing file replaced without a question") << "old.TXT"
                                                               << "old.TXT" << true;
}

// Without a current file the save dialog names the file; the button stays enabled.
void TestPimSetMessages::saveThroughDialog()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, existedBefore);
    if (existedBefore)
        fixture(written, "old content");
    createForms();
    FormPimSet->MemoMsg->setPlainText(QStringLiteral("a\nb"));

    bool setUp = false;
    TFormPimSet::FileDialogAnswer = [&](QFileDialog& dialog) {
        setUp = dialog.acceptMode() == QFileDialog::AcceptSave
            && dialog.testOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDirectory(m_dir->path());
        dialog.selectFile(typed);
        return true;
    };
    FormPimSet->BitBtnTxtFNameSav->click();
    QVERIFY(setUp);
    const QString path = m_dir->filePath(written);
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(readBytes(path), QByteArray("a\r\nb"));
    QCOMPARE(FormPimSet->EditTxtFileName->text(), path);
    QCOMPARE(ReadMSGTXFL(), encodeCp932(path));
    QVERIFY(FormPimSet->BitBtnTxtFNameSav->isEnabled());
}

// A file name with a character that Shift-JIS lacks is saved, but not stored as the start-up
// file, which it would not name any more; the user is told.
void TestPimSetMessages::pathOutsideShiftJisIsNotStored()
{
    const QString path = fixture(QStringLiteral("café.txt"), "old\r\n");
    createForms();
    FormPimSet->LoadMessageFile(path);
    FormPimSet->MemoMsg->setPlainText(QStringLiteral("new"));
    FormPimSet->BitBtnTxtFNameSav->click();
    QCOMPARE(readBytes(path), QByteArray("new"));
    QCOMPARE(g_errors.size(), 1);
    QVERIFY(g_errors.first().contains(path));
    QCOMPARE(ReadMSGTXFL(), QByteArray());
    QVERIFY(FormPimSet->BitBtnTxtFNameSav->isEnabled());
}

// A relative path (from the command line) is shown in full, so that a save stores a start-up
// file that does not depend on the folder the program was started from.
void TestPimSetMessages::relativePathIsKeptFull()
{
    const QString path = fixture(QStringLiteral("relative.txt"), "r\r\n");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    createForms();
    FormPimSet->LoadMessageFile(QStringLiteral("relative.txt"));
    QCOMPARE(FormPimSet->EditTxtFileName->text(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(messageList(*FormPimSet), Lines {"r"});
}

void TestPimSetMessages::refusedSave_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only file") << QStringLiteral("read-only file");
    QTest::newRow("read-only mount") << QStringLiteral("read-only mount");
    QTest::newRow("full disk") << QStringLiteral("full disk");
    QTest::newRow("folder vanished") << QStringLiteral("folder vanished");
}

// A save that the system refuses is reported; the old file stays as it was, the setting is not
// written and the button stays enabled.
void TestPimSetMessages::refusedSave()
{
    QFETCH(QString, how);
    const QByteArray oldContent("old content\r\n");
    const QString folder = m_dir->filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/msg.txt");
    QString text = QStringLiteral("new\nlines");
    bool mounted = false;

    if (how == QLatin1String("read-only file")) {
        if (geteuid() == 0)
            QSKIP("root may write a read-only file; the mount rows cover root");
        writeBytes(path, oldContent);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    } else if (how == QLatin1String("read-only mount") || how == QLatin1String("full disk")) {
        if (!privateMounts())
            QSKIP("mounting needs root with CAP_SYS_ADMIN");
        const QByteArray target = QFile::encodeName(folder);
        QVERIFY(mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") == 0);
        mounted = true;
        writeBytes(path, oldContent);
        if (how == QLatin1String("read-only mount"))
            QVERIFY(mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k")
                    == 0);
        else
            text = QString(200 * 1024, QLatin1Char('x'));
    }
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    });

    createForms();
    if (how == QLatin1String("folder vanished")) {
        // The save dialog names a file in a folder that is gone when the file is written.
        TFormPimSet::FileDialogAnswer = [&](QFileDialog& dialog) {
            dialog.setDirectory(folder);
            dialog.selectFile(QStringLiteral("msg.txt"));
            QDir(folder).removeRecursively();
            return true;
        };
    } else {
        FormPimSet->LoadMessageFile(path);
    }
    FormPimSet->MemoMsg->setPlainText(text);
    FormPimSet->BitBtnTxtFNameSav->click();

    QCOMPARE(g_errors.size(), 1);
    QVERIFY2(g_errors.first().contains(path), qPrintable(g_errors.first()));
    QCOMPARE(FormPimSet->EditTxtFileName->text(), path);
    QCOMPARE(ReadMSGTXFL(), QByteArray());
    QVERIFY(FormPimSet->BitBtnTxtFNameSav->isEnabled());
    if (how == QLatin1String("folder vanished"))
        QVERIFY(!QFileInfo::exists(path));
    else
        QCOMPARE(readBytes(path), oldContent);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QFileInfo::exists(path) ? QStringList {"msg.txt"} : QStringList {});
}

// The list is the editor: a changed line is what the next read gets, and what a save writes.
void TestPimSetMessages::editTakesEffectAtOnce()
{
    createForms();
    QTextCursor cursor(FormPimSet->MemoMsg->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(QStringLiteral("２行目"));
    QCOMPARE(FormPimSet->MessageLine(1), sjis("２行目"));
    cursor.insertText(QStringLiteral("\n三"));
    QCOMPARE(FormPimSet->MessageCount(), 3);
    QCOMPARE(FormPimSet->MessageLine(2), sjis("三"));
    QCOMPARE(messageFileBytes(*FormPimSet->MemoMsg->document()),
             sjis("ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ\r\n２行目\r\n三\r\n"));
}

void TestPimSetMessages::lineSeparatorsBecomeLineBreaks_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("interactive");
    QTest::newRow("shift+enter") << "shift+enter" << true;
    QTest::newRow("shift+keypad enter") << "shift+keypad enter" << true;
    QTest::newRow("key text holding a line separator") << "key text" << true;
    QTest::newRow("input method commit") << "input method" << true;
    QTest::newRow("paste with a line separator") << "paste U+2028" << true;
    QTest::newRow("paste with a next-line character") << "paste U+0085" << true;
    QTest::newRow("set programmatically") << "set" << false;
}

// A break typed, pasted or set between AB and CD splits the line: two messages, two file
// lines, and one undo takes the break back out.
void TestPimSetMessages::lineSeparatorsBecomeLineBreaks()
{
    QFETCH(QString, how);
    QFETCH(bool, interactive);
    const QString path = fixture(QStringLiteral("msg.txt"), "ABCD\r\n");
    createForms();
    FormPimSet->LoadMessageFile(path);
    QPlainTextEdit* memo = FormPimSet->MemoMsg;
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(2);
    memo->setTextCursor(cursor);
    memo->setFocus();
    const QString ls(QChar(0x2028));

    if (how == QLatin1String("shift+enter")) {
        QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    } else if (how == QLatin1String("shift+keypad enter")) {
        QTest::keyClick(memo, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    } else if (how == QLatin1String("key text")) {
        QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, ls, Qt::NoModifier);
    } else if (how == QLatin1String("input method")) {
        QInputMethodEvent event(QString(), {});
        event.setCommitString(ls);
        QApplication::sendEvent(memo, &event);
    } else if (how.startsWith(QLatin1String("paste"))) {
        QApplication::clipboard()->setText(how.endsWith(QLatin1String("2028")) ? ls
                                                                               : QChar(0x0085));
        memo->paste();
    } else {
        memo->setPlainText(QStringLiteral("AB") + ls + QStringLiteral("CD\n"));
    }

    QCOMPARE(messageList(*FormPimSet), (Lines {"AB", "CD"}));
    QCOMPARE(memo->document()->blockCount(), 3);
    QVERIFY(!memo->document()->toRawText().contains(ls));
    if (interactive) {
        QCOMPARE(memo->textCursor().blockNumber(), 1);
        QCOMPARE(memo->textCursor().positionInBlock(), 0);
    }
    FormPimSet->BitBtnTxtFNameSav->click();
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(readBytes(path), QByteArray("AB\r\nCD\r\n"));

    if (interactive) {
        memo->undo();
        QCOMPARE(messageList(*FormPimSet), Lines {"ABCD"});
        memo->redo();
        QCOMPARE(messageList(*FormPimSet), (Lines {"AB", "CD"}));
    }
}

void TestPimSetMessages::unstorableCharactersAskBeforeSaving_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("throughDialog");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QByteArray>("saved");

    const QString mixed = QString::fromUtf8("café 😀\nnaïve é〜\n");
    const QStringList mixedNamed = {"U+00E9 「é」", "U+1F600 「😀」", "U+00EF 「ï」"};
    const QByteArray mixedSaved = "caf? ?\r\nna?ve ?\x81\x60\r\n";
    QTest::newRow("go on") << mixed << false << true << mixedNamed << mixedSaved;
    QTest::newRow("cancel") << mixed << false << false << mixedNamed << QByteArray();
    QTest::newRow("go on, through the save dialog")
        << mixed << true << true << mixedNamed << mixedSaved;
    QTest::newRow("cancel, before the save dialog")
        << mixed << true << false << mixedNamed << QByteArray();
    QTest::newRow("a combining mark is named by its code only")
        << QString::fromUtf8("e\xCC\x81\n") << false << true << QStringList {"U+0301\n"}
        << QByteArray("e?\r\n");
    QTest::newRow("many characters, a few shown")
        << QString::fromUtf8("àáâãäåæçèéêë\n") << false << true
        << QStringList {"U+00E0 「à」", "U+00E5 「å」", "ほか 6 文字"}
        << QByteArray("????????????\r\n");
    QTest::newRow("best-fit forms ask nothing") << QString::fromUtf8("〜¥\n") << false << true
                                                << QStringList {} << QByteArray("\x81\x60\\\r\n");
}

// Characters that Shift-JIS lacks are named, each once, before anything is written. A cancel
// writes nothing and leaves the editor and the path field alone; going on writes them as "?",
// and the editor then shows what the file holds. The list the display reads agrees with the
// file throughout.
void TestPimSetMessages::unstorableCharactersAskBeforeSaving()
{
    QFETCH(QString, text);
    QFETCH(bool, throughDialog);
    QFETCH(bool, answer);
    QFETCH(QStringList, named);
    QFETCH(QByteArray, saved);
    const QByteArray oldContent("old\r\n");
    const QString path = throughDialog ? m_dir->filePath(QStringLiteral("new.txt"))
                                       : fixture(QStringLiteral("msg.txt"), oldContent);
    createForms();
    if (!throughDialog)
        FormPimSet->LoadMessageFile(path);
    const QString pathField = FormPimSet->EditTxtFileName->text();
    FormPimSet->MemoMsg->setPlainText(text);
    const Lines shown = messageList(*FormPimSet);

    QStringList questions;
    TFormPimSet::LossQuestionAnswer = [&](const QString& question) {
        questions.append(question);
        return answer;
    };
    bool dialogRan = false;
    TFormPimSet::FileDialogAnswer = [&](QFileDialog& dialog) {
        dialogRan = true;
        dialog.setDirectory(m_dir->path());
        dialog.selectFile(QStringLiteral("new.txt"));
        return true;
    };
    FormPimSet->BitBtnTxtFNameSav->click();
    QCOMPARE(g_errors, QStringList());

    QCOMPARE(questions.size(), named.isEmpty() ? 0 : 1);
    for (const QString& part : named)
        QVERIFY2(questions.first().count(part) == 1, qPrintable(questions.first()));
    if (!named.isEmpty()) {
        QVERIFY(!questions.first().contains(QLatin1String("U+301C")));
        QCOMPARE(questions.first().count(QLatin1String("U+")),
                 std::min<qsizetype>(6, unencodableCp932(text).size()));
    }

    if (!answer) {
        QCOMPARE(dialogRan, false);
        QCOMPARE(readBytes(path), throughDialog ? QByteArray() : oldContent);
        QCOMPARE(QFileInfo::exists(path), !throughDialog);
        QCOMPARE(FormPimSet->MemoMsg->toPlainText(), text);
        QCOMPARE(FormPimSet->EditTxtFileName->text(), pathField);
        QCOMPARE(ReadMSGTXFL(), QByteArray());
        QVERIFY(FormPimSet->BitBtnTxtFNameSav->isEnabled());
        return;
    }
    QCOMPARE(dialogRan, throughDialog);
    QCOMPARE(readBytes(path), saved);
    QCOMPARE(ReadMSGTXFL(), encodeCp932(path));
    Lines savedLines;
    for (const QString& line : QString::fromLatin1(saved.chopped(2)).split(QLatin1String("\r\n")))
        savedLines.append(line.toLatin1());
    QCOMPARE(shown, savedLines);
    QCOMPARE(messageList(*FormPimSet), shown);
    QCOMPARE(messageFileBytes(*FormPimSet->MemoMsg->document()), saved);
    QCOMPARE(FormPimSet->BitBtnTxtFNameSav->isEnabled(), throughDialog);
    if (!named.isEmpty()) {
        FormPimSet->MemoMsg->undo();
        QCOMPARE(FormPimSet->MemoMsg->toPlainText(), text);
    }
}

void TestPimSetMessages::refusedFileChangesNothing_data()
{
    MessageFileTesting::addRefusedFileRows();
}

// A file that is no regular file, or beyond the limits, is refused at once with a message that
// names it and the cause; the editor, the list and the path field stay as they were. At
// creation the same message is shown and start-up goes on.
void TestPimSetMessages::refusedFileChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const QString path = MessageFileTesting::makeRefusedFile(QDir(m_dir->path()), kind);
    QVERIFY(!path.isEmpty());
    const QString good = fixture(QStringLiteral("good.txt"), "good\r\n");
    createForms();
    FormPimSet->LoadMessageFile(good);
    FormPimSet->MemoMsg->appendPlainText(QStringLiteral("edited"));
    const Lines before = messageList(*FormPimSet);

    try {
        FormPimSet->LoadMessageFile(path);
        QFAIL("the load was not refused");
    } catch (const EFileError& error) {
        QVERIFY2(error.message().contains(path) && error.message().contains(cause),
                 qPrintable(error.message()));
    }
    QCOMPARE(messageList(*FormPimSet), before);
    QCOMPARE(FormPimSet->EditTxtFileName->text(), good);
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    TFormPimSet::FileDialogAnswer = [&](QFileDialog& dialog) {
        dialog.selectFile(path);
        return true;
    };
    FormPimSet->BitBtnTxtFNameRef->click();
    QCOMPARE(g_errors.size(), 1);
    QVERIFY2(g_errors.first().contains(path) && g_errors.first().contains(cause),
             qPrintable(g_errors.first()));
    QCOMPARE(messageList(*FormPimSet), before);
    QCOMPARE(FormPimSet->EditTxtFileName->text(), good);

    delete FormPimSet;
    g_errors.clear();
    WriteMSGTXFL(encodeCp932(path));
    FormPimSet = new TFormPimSet;
    QCOMPARE(g_errors.size(), 1);
    QVERIFY(g_errors.first().contains(cause));
    QCOMPARE(FormPimSet->MessageCount(), 0);
}

// A file of exactly the largest size, holding a line of exactly the longest length, loads.
void TestPimSetMessages::fileAtTheLimitsLoads()
{
    const QByteArray bytes = MessageFileTesting::fileAtTheLimits();
    QCOMPARE(bytes.size(), MaxMessageFileBytes);
    const QString path = fixture(QStringLiteral("limits.txt"), bytes);
    createForms();
    FormPimSet->LoadMessageFile(path);
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(FormPimSet->EditTxtFileName->text(), path);
    FormPimSet->BitBtnTxtFNameSav->click();
    QCOMPARE(readBytes(path), bytes);
}

// A path typed into the field that names a FIFO is no file to save to: the save is refused with
// a message naming it, without waiting for a reader and without replacing the FIFO.
void TestPimSetMessages::saveRefusesSpecialFile()
{
    const QString path = m_dir->filePath(QStringLiteral("fifo.txt"));
    QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    createForms();
    bool dialogRan = false;
    TFormPimSet::FileDialogAnswer = [&](QFileDialog&) {
        dialogRan = true;
        return false;
    };
    FormPimSet->EditTxtFileName->setText(path);
    FormPimSet->BitBtnTxtFNameSav->click();
    QVERIFY(!dialogRan);
    QCOMPARE(g_errors.size(), 1);
    QVERIFY2(g_errors.first().contains(path), qPrintable(g_errors.first()));
    struct stat info { };
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    QCOMPARE(ReadMSGTXFL(), QByteArray());
    QVERIFY(FormPimSet->BitBtnTxtFNameSav->isEnabled());
}

void TestPimSetMessages::saveRefusesWhatLoadRefuses_data()
{
    MessageFileTesting::addSaveLimitRows();
}

// The save refuses, with a message naming the file and the limit, exactly what the load would
// refuse: what it writes, the next start reads. A refused save changes nothing.
void TestPimSetMessages::saveRefusesWhatLoadRefuses()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const QString path = fixture(QStringLiteral("msg.txt"), file);
    createForms();
    FormPimSet->LoadMessageFile(path);
    FormPimSet->MemoMsg->setPlainText(text);
    FormPimSet->BitBtnTxtFNameSav->click();
    if (refusal.isEmpty()) {
        QCOMPARE(g_errors, QStringList());
        QVERIFY(readBytes(path) != file);
        FormPimSet->LoadMessageFile(path);
        QCOMPARE(g_errors, QStringList());
        QCOMPARE(FormPimSet->MemoMsg->toPlainText(), text);
        return;
    }
    QCOMPARE(g_errors.size(), 1);
    const QString& message = g_errors.first();
    QVERIFY2(message.contains(path) && message.contains(refusal)
                 && message.contains(u"保存できません"_qs),
             qPrintable(message));
    QCOMPARE(readBytes(path), file);
    QCOMPARE(ReadMSGTXFL(), QByteArray());
    QVERIFY(FormPimSet->BitBtnTxtFNameSav->isEnabled());
}

QTEST_MAIN(TestPimSetMessages)
#include "tst_pimset_messages.moc"
