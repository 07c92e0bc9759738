// The settings dialog in English: every caption of its pages translated, the designed Japanese
// where no catalogue speaks, the test buttons' states read in either language, accelerators
// unique on each page, and the file chooser's filters listing the same files in English.
#include "pimset_fixture.h"

#include "language/interfacelanguage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace PimSetTesting;

namespace {

// Where a caption shows: the page it is on (-1: the dialog itself) and its text.
struct Caption {
    // Stays -1 for a control outside the tabs; acceleratorsUniquePerPage then counts its key on
    // each of the six pages.
    int page = -1;
    QString text;
};
using Captions = QHash<QString, Caption>;

// Asks each tab page in turn whether the control lies anywhere below it, so nesting inside group
// boxes does not matter. The result is the tab index that the rows of captions_data use.
int pageOf(const QWidget* control)
{
    const QTabWidget* tabs = FormPimSet->PageControl1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(control))
            return i;
    return -1;
}

// Push buttons, check boxes and radio buttons all come through the QAbstractButton cast. Other
// widgets give an empty string, which shownCaptions takes as having no caption.
QString captionOf(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    return {};
}

// Every caption of the dialog as it shows, by its control's name; the tabs, the list's headers
// and the combo's items under names of their own ("PageControl1/0", "ListViewFeeds/1").
Captions shownCaptions()
{
    Captions captions;
    captions.insert(QStringLiteral("FormPimSet"), {-1, FormPimSet->windowTitle()});
    for (const QWidget* control : FormPimSet->findChildren<QWidget*>()) {
        const QString text = captionOf(control);
        // Unnamed children, among them helper widgets Qt makes itself, have no usable key and are
        // skipped. The name is the hash key, so two controls with the same name would leave one
        // entry.
        if (!control->objectName().isEmpty() && !text.isEmpty())
            captions.insert(control->objectName(), {pageOf(control), text});
    }
    const QTabWidget* tabs = FormPimSet->PageControl1;
    for (int i = 0; i < tabs->count(); ++i)
        captions.insert(QStringLiteral("PageControl1/%1").arg(i), {i, tabs->tabText(i)});
    const QTreeWidget* list = FormPimSet->TabSheetFeed->ListViewFeeds;
    // Header texts belong to an item, not to a widget, so pageOf cannot place them; the feeds
    // page's index 5 is written out, as 0 is for the encodings below. Moving either control to
    // another tab means changing its number here.
    for (int i = 0; i < list->columnCount(); ++i)
        captions.insert(QStringLiteral("ListViewFeeds/%1").arg(i),
                        {5, list->headerItem()->text(i)});
    const QComboBox* encodings = FormPimSet->TabSheetMsg->ComboBoxMsgEnc;
    for (int i = 0; i < encodings->count(); ++i)
        captions.insert(QStringLiteral("ComboBoxMsgEnc/%1").arg(i), {0, encodings->itemText(i)});
    return captions;
}

// The dialog made and shown in `language`: its captions as the user sees them.
Captions captionsIn(InterfaceLanguage language)
{
    startTest();
    // The language is set before createForms so that the dialog is built in it. The hash holds
    // texts, not widget pointers, and so stays usable after endTest.
    UseInterfaceLanguage(language);
    createForms();
    FormPimSet->show();
    Captions captions = shownCaptions();
    FormPimSet->hide();
    endTest();
    UseInterfaceLanguage(InterfaceLanguage::Japanese);
    return captions;
}

// The glob patterns of a filter: its last parenthesis, which the chooser hides.
QString patternsOf(const QString& filter)
{
    // The class [^()] keeps the match inside one pair of parentheses and the $ ties it to the end:
    // "A (*.x) (*.y)" gives "*.y". A filter that does not end in a parenthesis gives an empty
    // string.
    static const QRegularExpression last(QStringLiteral(R"(\(([^()]*)\)$)"));
    return last.match(filter).captured(1);
}

} // namespace

// initTestCase takes one snapshot of the captions per language; captions and
// acceleratorsUniquePerPage only read these. testButtonStates and filtersKeepTheirPatterns need a
// live dialog and build their own, always in the order startTest, language, createForms or with
// the language already set.
class TestPimSetEnglish : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void captions_data();
    void captions();
    void testButtonStates_data();
    void testButtonStates();
    void acceleratorsUniquePerPage_data();
    void acceleratorsUniquePerPage();
    void filtersKeepTheirPatterns();

private:
    Captions m_japanese;
    Captions m_english;
};

void TestPimSetEnglish::initTestCase()
{
    Application::SetErrorSink(collectError);
    // The one place where the switch to English is checked for success; captionsIn ignores the
    // result. A failure here makes Qt Test skip the test functions, instead of each row failing on
    // Japanese text.
    QVERIFY(UseInterfaceLanguage(InterfaceLanguage::English));
    UseInterfaceLanguage(InterfaceLanguage::Japanese);
    m_japanese = captionsIn(InterfaceLanguage::Japanese);
    m_english = captionsIn(InterfaceLanguage::English);
}

// Runs even when a QCOMPARE has left a test function early, so an English dialog cannot leak into
// the next row. It also follows rows that never called startTest, so endTest has to bear being
// called without one.
void TestPimSetEnglish::cleanup()
{
    endTest();
    UseInterfaceLanguage(InterfaceLanguage::Japanese);
}

// Pages: 0 messages, 1 format, 2 speed, 3 colours, 4 other, 5 feeds; -1 the dialog itself.
void TestPimSetEnglish::captions_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("japanese");
    QTest::addColumn<QString>("english");
    // Names each row after its control, so that a failure points at the widget. The captions go
    // through fromUtf8 because of the Japanese text, while control names are plain ASCII.
    const auto row = [](int page, const char* control, const char* japanese, const char* english) {
        QTest::addRow("%s", control) << page << QString::fromLatin1(control)
                                     << QString::fromUtf8(japanese) << QString::fromUtf8(english);
    };
    row(-1, "FormPimSet", "設定", "Settings");
    row(-1, "BitBtnCancel", "閉じる", "Close");

    row(0, "PageControl1/0", "ﾒｯｾｰｼﾞの編集", "Messages");
    row(0, "GroupBox8", "TXTﾌｧｲﾙの指定・編集", "Message file");
    row(0, "BitBtnTxtFNameRef", "参照(&R)...", "B&rowse...");
    row(0, "BitBtnTxtFNameSav", "保存(&S)...", "&Save...");
    row(0, "LabelMsgEnc", "文字ｺｰﾄﾞ(&E)", "&Encoding");
    row(0, "ComboBoxMsgEnc/0", "自動", "Auto");
    // The same in both languages: encoding names are expected to stay untranslated, unlike the
    // "Auto" entry before them.
    row(0, "ComboBoxMsgEnc/1", "Shift-JIS", "Shift-JIS");
    row(0, "ComboBoxMsgEnc/2", "UTF-8", "UTF-8");

    row(1, "PageControl1/1", "ﾒｯｾｰｼﾞの書式", "Format");
    row(1, "BitBtnFont", "ﾌｫﾝﾄの指定(&F)...", "Message &font...");
    row(1, "GroupBox6", "３Ｄ文字の設定", "3-D lettering");
    row(1, "CheckBoxShadow", "文字に影を付ける(&H)", "S&hadowed letters");
    // Accelerators are not carried over from one language to the other. On this page D marks the
    // sunken letters in Japanese and "Default" in English, while S goes the opposite way, so
    // changing one English key can force a change to another.
    row(1, "RadioBtnShadowDn", "凹文字(&D)", "&Sunken");
    row(1, "RadioBtnShadowUp", "凸文字(&U)", "&Raised");
    row(1, "BitBtnShadowColor", "影の色(&C)...", "Shadow &color...");
    row(1, "CheckBox3DDefault", "デフォルト(&S)", "&Default");
    row(1, "BitBtnTestFmt", "ﾃｽﾄ表示開始(&T)", "Start &test");

    row(2, "PageControl1/2", "ｽｸﾛｰﾙの速度", "Speed");
    row(2, "GroupBox1", "ﾒｯｾｰｼﾞ表示周期の設定", "Step interval");
    row(2, "Label4", "msec", "ms");
    row(2, "GroupBox4", "ﾒｯｾｰｼﾞ移動距離の設定", "Step size");
    row(2, "Label5", "dot", "px");
    row(2, "GroupBox5", "行間表示ｳｪｲﾄの設定", "Pause between lines");
    row(2, "Label6", "sec", "s");
    row(2, "BitBtnTestSpd", "ﾃｽﾄ表示開始(&T)", "Start &test");

    row(3, "PageControl1/3", "色の設定", "Colors");
    row(3, "BitBtn1", "全体の背景色(&G)...", "Back&ground...");
    row(3, "BitBtn2", "ボタンの背景色(&P)...", "Button &panel...");
    row(3, "BitBtn3", "ﾒｯｾｰｼﾞの背景色(&M)...", "&Message panel...");
    row(3, "CheckBoxDefault", "デフォルト(&S)", "&Default");

    row(4, "PageControl1/4", "その他", "Other");
    row(4, "CheckBoxAutoRun", "ﾌﾟﾛｸﾞﾗﾑ起動と同時にｽｸﾛｰﾙ･ﾒｯｾｰｼﾞをｽﾀｰﾄ(&A)",
        "Start scrolling &automatically at startup");
    row(4, "CheckBoxLoginRun", "ﾛｸﾞｲﾝ時にﾌﾟﾛｸﾞﾗﾑを起動(&L)", "Start the program at &login");
    row(4, "CheckBoxHoverStop", "ﾏｳｽをﾒｯｾｰｼﾞに重ねている間はｽｸﾛｰﾙを止める(&P)",
        "&Pause while the mouse is over the text");
    row(4, "CheckBoxMsgFollow", "ﾒｯｾｰｼﾞﾌｧｲﾙが変更されたら読み直す(&W)",
        "Reload the message file &when it changes");

    row(5, "PageControl1/5", "ﾌｨｰﾄﾞ", "Feeds");
    row(5, "GroupBoxFeedUrl", "ﾌｨｰﾄﾞのｱﾄﾞﾚｽ", "Feed addresses");
    row(5, "BitBtnFeedAdd", "追加(&D)", "A&dd");
    row(5, "ListViewFeeds/0", "ｱﾄﾞﾚｽ", "Address");
    row(5, "ListViewFeeds/1", "状態", "Status");
    row(5, "BitBtnFeedEdit", "変更(&E)", "R&eplace");
    row(5, "BitBtnFeedDel", "削除(&X)", "&Remove");
    row(5, "GroupBoxFeedMin", "取得間隔の設定", "Fetch interval");
    row(5, "LabelFeedMin", "分", "min");
    row(5, "GroupBoxFeedItems", "記事数の設定", "Headlines");
    row(5, "LabelFeedItems", "件/ﾌｨｰﾄﾞ", "per feed");
    row(5, "CheckBoxFeedTitle", "行頭に[ﾌｨｰﾄﾞ名]を付ける(&T)", "Begin with the [feed &title]");
    row(5, "GroupBoxMsgSrc", "表示するﾒｯｾｰｼﾞ", "Messages shown");
    row(5, "RadioBtnSrcFile", "ﾒｯｾｰｼﾞﾌｧｲﾙ(&M)", "&Message file");
    row(5, "RadioBtnSrcFeeds", "ﾌｨｰﾄﾞ(&F)", "&Feeds");
    row(5, "RadioBtnSrcBoth", "ﾌｧｲﾙとﾌｨｰﾄﾞ(&B)", "&Both");
}

void TestPimSetEnglish::captions()
{
    QFETCH(int, page);
    QFETCH(QString, control);
    QFETCH(QString, japanese);
    QFETCH(QString, english);
    // Checked first because value() on a missing key returns a default Caption, with empty text
    // and page -1, which would read as a wrong translation. A control whose caption became empty
    // also ends here, since shownCaptions leaves it out.
    QVERIFY2(m_japanese.contains(control), "no such control in Japanese");
    QVERIFY2(m_english.contains(control), "no such control in English");
    QCOMPARE(m_japanese.value(control).text, japanese);
    QCOMPARE(m_english.value(control).text, english);
    QCOMPARE(m_japanese.value(control).page, page);
    QCOMPARE(m_english.value(control).page, page);
}

// A running test shows the other caption and is known by it, so that a second click or the
// focus leaving ends it, in either language.
void TestPimSetEnglish::testButtonStates_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("idle");
    QTest::addColumn<QString>("running");
    QTest::newRow("Japanese") << false << QStringLiteral("ﾃｽﾄ表示開始(&T)")
                              << QStringLiteral("ﾃｽﾄ表示停止(&T)");
    QTest::newRow("English") << true << QStringLiteral("Start &test")
                             << QStringLiteral("Stop &test");
}

void TestPimSetEnglish::testButtonStates()
{
    QFETCH(bool, english);
    QFETCH(QString, idle);
    QFETCH(QString, running);
    startTest();
    UseInterfaceLanguage(english ? InterfaceLanguage::English : InterfaceLanguage::Japanese);
    createForms();
    int started = 0;
    int ended = 0;
    connect(FormPimSet, &TFormPimSet::testStarted, this, [&] { ++started; });
    connect(FormPimSet, &TFormPimSet::testEnded, this, [&] { ++ended; });
    // Each button is clicked twice, once to start and once to stop, so the two of them give two
    // testStarted and two testEnded signals.
    for (QPushButton* button : {FormPimSet->BitBtnTestFmt, FormPimSet->BitBtnTestSpd}) {
        QCOMPARE(button->text(), idle);
        button->click();
        QCOMPARE(button->text(), running);
        button->click();
        QCOMPARE(button->text(), idle);
    }
    QCOMPARE(started, 2);
    QCOMPARE(ended, 2);

    // Leaving the speed page while its test runs must end the test without a second click: the
    // caption goes back to idle and ended rises from 2 to 3.
    FormPimSet->PageControl1->setCurrentIndex(2);
    FormPimSet->BitBtnTestSpd->click();
    FormPimSet->PageControl1->setCurrentIndex(0);
    QCOMPARE(FormPimSet->BitBtnTestSpd->text(), idle);
    QCOMPARE(ended, 3);
    QCOMPARE(g_errors, QStringList());
}

// Each page's accelerators together with the dialog's own buttons, every caption's "&" once.
void TestPimSetEnglish::acceleratorsUniquePerPage_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Japanese") << false;
    QTest::newRow("English") << true;
}

void TestPimSetEnglish::acceleratorsUniquePerPage()
{
    QFETCH(bool, english);
    const Captions& captions = english ? m_english : m_japanese;
    QHash<int, QHash<QChar, QString>> taken; // page → key → control
    for (auto it = captions.cbegin(); it != captions.cend(); ++it) {
        // Keys with a slash are tab titles, list headers and combo items, which are left out of
        // the comparison along with captions that have no "&".
        const qsizetype at = it->text.indexOf(QLatin1Char('&'));
        if (at < 0 || it.key().contains(QLatin1Char('/')))
            continue;
        // Exactly one "&" is allowed, so even a doubled "&&" for a literal ampersand would fail
        // here.
        QCOMPARE(it->text.count(QLatin1Char('&')), 1);
        // Upper case makes keys compare as the user presses them: "B&rowse..." has its "&" at
        // index 1 and gives R, the same key "&Raised" would give.
        const QChar key = it->text.at(at + 1).toUpper();
        // A control of the dialog itself is reachable from whichever page is open, so its key is
        // entered on all six. A new tab has to be added to this list as well.
        const QList<int> pages
            = it->page < 0 ? QList<int> {0, 1, 2, 3, 4, 5} : QList<int> {it->page};
        for (int page : pages) {
            QVERIFY2(!taken[page].contains(key),
                     qPrintable(QStringLiteral("%1 and %2 share &%3")
                                    .arg(taken[page].value(key), it.key(), QString(key))));
            taken[page].insert(key, it.key());
        }
    }
    // The pages with the most: the format page's seven.
    QCOMPARE(taken.value(1).size(), 7);
}

// The filters' shown texts translate; their patterns, which the chooser hides, do not, and the
// English text filter lists ".txt" in any letter case as the Japanese one does.
void TestPimSetEnglish::filtersKeepTheirPatterns()
{
    startTest();
    createForms();
    // Copied into lists of their own, because this dialog is finished with before the English one
    // is built.
    const QStringList japaneseOpen = FormPimSet->OpenDialog1()->nameFilters();
    const QStringList japaneseSave = FormPimSet->SaveDialog1()->nameFilters();
    endTest();
    UseInterfaceLanguage(InterfaceLanguage::English);
    startTest();
    createForms();
    QFileDialog& dialog = *FormPimSet->OpenDialog1();
    QCOMPARE(dialog.nameFilters().size(), japaneseOpen.size());
    for (int i = 0; i < japaneseOpen.size(); ++i) {
        // Without this, two filters lacking a final parenthesis would both give an empty string
        // and compare as equal.
        QVERIFY(!patternsOf(japaneseOpen.at(i)).isEmpty());
        QCOMPARE(patternsOf(dialog.nameFilters().at(i)), patternsOf(japaneseOpen.at(i)));
    }
    QCOMPARE(FormPimSet->SaveDialog1()->nameFilters().size(), 1);
    QCOMPARE(patternsOf(FormPimSet->SaveDialog1()->nameFilters().at(0)),
             patternsOf(japaneseSave.at(0)));
    // This combo belongs to Qt's own file dialog widgets, so the lookup finds nothing if a native
    // chooser is used. The "(*.TXT)" in its texts is part of the shown name; the real patterns
    // stand in a further parenthesis that is hidden.
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    QCOMPARE(types->count(), 2);
    QCOMPARE(types->itemText(0), QStringLiteral("Text files (*.TXT)"));
    QCOMPARE(types->itemText(1), QStringLiteral("All files (*.*)"));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Three spellings of the extension and one file that is not text: the first filter must list
    // the first three, the second all four.
    for (const char* name : {"a.txt", "B.TXT", "c.TxT", "d.doc"})
        writeBytes(dir.filePath(QString::fromLatin1(name)), "x");
    dialog.setDirectory(dir.path());
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    dialog.selectNameFilter(dialog.nameFilters().at(0));
    // The file system model reads the directory in the background, so the comparison is retried
    // until the names arrive or the time runs out. Capitals come before small letters in the
    // expected order, which puts "B.TXT" ahead of "a.txt".
    QTRY_COMPARE(listedNames(dialog, dir.path()), (QStringList {"B.TXT", "a.txt", "c.TxT"}));
    dialog.selectNameFilter(dialog.nameFilters().at(1));
    QTRY_COMPARE(listedNames(dialog, dir.path()),
                 (QStringList {"B.TXT", "a.txt", "c.TxT", "d.doc"}));
}

QTEST_MAIN(TestPimSetEnglish)
#include "tst_pimset_english.moc"
