// The main window's texts in both interface languages: under English every menu item, hint,
// the title's running suffix, the double-click hint and the About box speak English; under
// Japanese they are exactly the designed texts. The menu's accelerators are unique in each.
#include "pimmain_fixture.h"

#include "dialogs/pimabout.h"
#include "language/interfacelanguage.h"
#include "widgets/messagebox.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QSet>

using namespace PimMainTesting;

// Lets the enum travel in a QVariant, which QTest::addColumn and QFETCH need for the "language"
// column.
Q_DECLARE_METATYPE(InterfaceLanguage)

namespace {

// The menu's items in their order, a separator as "-".
QStringList menuTexts()
{
    // Reads the action list itself, so an item that is present but hidden would be listed too: a
    // match proves order and wording, not visibility.
    QStringList texts;
    const QList<QAction*> items = FormPimMain->PopupMenu1->actions();
    for (const QAction* item : items)
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return texts;
}

} // namespace

class TestPimMainEnglish : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot by its name after each data row, also when a check has failed and
    // left texts() early.
    void cleanup();

    // Paired with texts() by the _data suffix: it fills the table first, then texts() runs once
    // per row.
    void texts_data();
    void texts();
};

void TestPimMainEnglish::cleanup()
{
    // The hook set in texts() holds a reference to a local list that is gone by now, so it must be
    // cleared here; texts() never does so itself.
    SetInformationHook(nullptr);
    destroyForms();
    UseInterfaceLanguage(InterfaceLanguage::Japanese);
}

void TestPimMainEnglish::texts_data()
{
    QTest::addColumn<InterfaceLanguage>("language");
    // The menu as it opens on a reset display that shows feeds (the link item included).
    QTest::addColumn<QStringList>("menu");
    // The start/stop item's text while scrolling runs; the menu column holds its text at rest.
    // Both forms use the same accelerator letter (T in either language), so checking the menu
    // column alone covers both.
    QTest::addColumn<QString>("stopItem");
    // The speed buttons' hints as designed, then as the first reset sets them (step 8).
    QTest::addColumn<QStringList>("hints");
    QTest::addColumn<QString>("runningSuffix");
    QTest::addColumn<QString>("doubleClickHint");
    // The About box's title and product name.
    QTest::addColumn<QStringList>("about");

    // Values must follow the order of the addColumn calls, since they are matched by position. A
    // bare string literal is stored as a QString, which is what the single-text columns expect.
    QTest::newRow("English") << InterfaceLanguage::English
                             << QStringList {"&Restore",
                                             "Mi&nimize",
                                             "-",
                                             "Stay &on top",
                                             "Show &buttons",
                                             "-",
                                             "S&tart scrolling",
                                             "R&eset scrolling",
                                             "Open &link",
                                             "-",
                                             "&1 Horizontal line scrolling",
                                             "&2 Horizontal character scrolling",
                                             "&3 One character at a time",
                                             "&4 Vertical line scrolling",
                                             "&5 Vertical character scrolling",
                                             "&6 Random scrolling",
                                             "-",
                                             "&Settings...",
                                             "-",
                                             "&About...",
                                             "-",
                                             "E&xit"}
                             << "S&top scrolling"
                             << QStringList {"Faster", "Slower", "Faster [8]", "Slower [8]"}
                             << " [Running]"
                             << "Right-click to open the popup menu."
                             << QStringList {"About", "Rumiku Scroll Message for Windows"};
    QTest::newRow("Japanese") << InterfaceLanguage::Japanese
                              << QStringList {"元のｻｲｽﾞに戻す(&R)",
                                              "最小化(&N)",
                                              "-",
                                              "常に手前に表示(&F)",
                                              "ボタンを表示(&B)",
                                              "-",
                                              "スクロールの開始(&T)",
                                              "スクロールのリセット(&E)",
                                              "記事を開く(&L)",
                                              "-",
                                              "水平文字列スクロール(&1)",
                                              "水平１文字スクロール(&2)",
                                              "１文字ずつ表示(&3)",
                                              "垂直文字列スクロール(&4)",
                                              "垂直１文字スクロール(&5)",
                                              "ランダムスクロール(&6)",
                                              "-",
                                              "設定(&O)...",
                                              "-",
                                              "バージョン情報(&A)...",
                                              "-",
                                              "終了(&C)"}
                              << "スクロールの停止(&T)"
                              << QStringList {"ｽｸﾛｰﾙ速度を上げる", "ｽｸﾛｰﾙ速度を下げる",
                                              "ｽｸﾛｰﾙ速度を上げる[8]", "ｽｸﾛｰﾙ速度を下げる[8]"}
                              << " [実行中]"
                              << "右ボタンクリックでポップアップメニューを表示します。"
                              << QStringList {"バージョン情報", "ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ for Windows"};
}

void TestPimMainEnglish::texts()
{
    QFETCH(InterfaceLanguage, language);
    QFETCH(QStringList, menu);
    QFETCH(QString, stopItem);
    QFETCH(QStringList, hints);
    QFETCH(QString, runningSuffix);
    QFETCH(QString, doubleClickHint);
    QFETCH(QStringList, about);

    // Chosen before the forms are created, so the first two hints are read from forms built under
    // this language.
    QVERIFY(UseInterfaceLanguage(language));
    createForms();
    // Read before the reset and again after it, giving the order up, down, up, down that the hints
    // column uses.
    QStringList shownHints {FormPimMain->SpeedBtnUp->Hint(), FormPimMain->SpeedBtnDown->Hint()};
    setMessageLines({"one line"});
    reset();
    shownHints << FormPimMain->SpeedBtnUp->Hint() << FormPimMain->SpeedBtnDown->Hint();
    QCOMPARE(shownHints, hints);

    FormPimMain->ShowOpenLinkItem(true);
    // Calls the popup handler directly, so the items are brought up to date without opening a menu
    // that would wait for input.
    FormPimMain->PopupMenu1Popup(nullptr);
    QCOMPARE(menuTexts(), menu);
    QSet<int> accelerators;
    // Walks the expected list, which the comparison above has just shown to equal the real menu.
    for (const QString& text : menu) {
        if (text == QLatin1String("-"))
            continue;
        // The mnemonic of "&Restore" is Alt+R, and that of "終了(&C)" is Alt+C. A text without a
        // marked letter gives an empty sequence, so that is ruled out before key[0] is read.
        const QKeySequence key = QKeySequence::mnemonic(text);
        QVERIFY2(!key.isEmpty(), qPrintable(text));
        QVERIFY2(!accelerators.contains(key[0].toCombined()), qPrintable(text));
        accelerators.insert(key[0].toCombined());
    }

    // Copied before scrolling starts, so both title checks use the same base: the suffix must
    // appear on start and be gone after the second startStop().
    const QString savedTitle = FormPimMain->SavedTitle;
    startStop();
    QCOMPARE(Application::Title(), savedTitle + runningSuffix);
    // The handler runs again before the item's text is read in the running state.
    FormPimMain->PopupMenu1Popup(nullptr);
    QCOMPARE(FormPimMain->ItemScrStartStop->text(), stopItem);
    startStop();
    QCOMPARE(Application::Title(), savedTitle);

    // A list rather than a single string, so the comparison also fails if the double-click reports
    // nothing or reports twice.
    QStringList boxes;
    SetInformationHook([&boxes](const QString& text) { boxes << text; });
    FormPimMain->FormDblClick(nullptr);
    QCOMPARE(boxes, QStringList {doubleClickHint});

    const TAboutBox box;
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // separator between macro arguments.
    QCOMPARE((QStringList {box.windowTitle(), box.ProductName->text()}), about);
}

// The test class is defined in a .cpp file, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TestPimMainEnglish)
#include "tst_pimmain_english.moc"
