// The display with feeds, as start-up wires it: what MSGSRC shows (the file as always, the
// headlines, or the file's lines and then the headlines), new headlines taken at the next line
// change and never in the middle of a line, the settings dialog's close applying the page, and
// the popup menu's "記事を開く", which opens only a web address of the line on display.
#include "pimmain_fixture.h"

#include "app/feedwiring.h"
#include "dialogs/pimset_feedpage.h"
#include "feeds/feedservice.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QUrl>

using namespace PimMainTesting;

namespace {

QList<Headline> headlines(const QStringList& texts, const QString& linkBase = QString())
{
    QList<Headline> list;
    for (const QString& text : texts)
        list.append({text, linkBase.isEmpty() ? QString() : linkBase + text});
    return list;
}

FeedWiring& feeds()
{
    FeedWiring* wiring = FeedWiring::Of(*FormPimMain);
    Q_ASSERT(wiring);
    return *wiring;
}

// Mode 0: the lines as they enter the panel, one at each line change.
QList<QByteArray> enteringLines(int count)
{
    QList<QByteArray> lines;
    int left = FormPimMain->Engine.LabelMsgStr.Left();
    for (int ticks = 0; lines.size() < count && ticks < 10000; ++ticks) {
        tick();
        const EngineLabel& str = FormPimMain->Engine.LabelMsgStr;
        if (str.Left() > left)
            lines << str.Caption;
        left = str.Left();
    }
    return lines;
}

bool linkItemInMenu()
{
    return FormPimMain->PopupMenu1->actions().contains(FormPimMain->ItemOpenLink);
}

} // namespace

class TestPimMainFeeds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void fileAloneAsBefore();
    void sourcesInOrder_data();
    void sourcesInOrder();
    void newHeadlinesAtNextLineChange_data();
    void newHeadlinesAtNextLineChange();
    void dialogCloseApplies();
    void openLink_data();
    void openLink();
    void heldLineKeepsItsLink();

private:
    void startWith(int source, const QList<QByteArray>& fileLines);
    QList<QUrl> m_opened;
};

void TestPimMainFeeds::startWith(int source, const QList<QByteArray>& fileLines)
{
    // As createForms, with the feed keys in the INI file before start-up reads them.
    QFile::remove(IniFileName());
    errors().clear();
    Application::SetErrorSink(collectError);
    writeBaseSettings();
    WriteMSGSRC(source);
    // An address that is never reached: the tests hand the headlines over themselves.
    WriteFEEDURLS({QStringLiteral("file:///nonexistent/pimmsg-test-feed.xml")});
    FormPimMain = new TFormPimMain;
    FormPimSet = new TFormPimSet;
    ConnectForms(*FormPimMain, *FormPimSet);
    setMessageLines(fileLines);
    m_opened.clear();
    TFormPimMain::OpenLinkAnswer = [this](const QUrl& link) {
        m_opened << link;
    };
}

void TestPimMainFeeds::cleanup()
{
    TFormPimMain::OpenLinkAnswer = nullptr;
    destroyForms();
}

// With MSGSRC 0 the feeds are not even looked at: no service, no menu item, and the file's
// lines in their order, whatever headlines come.
void TestPimMainFeeds::fileAloneAsBefore()
{
    startWith(0, {"one", "two", "three"});
    QCOMPARE(feeds().Service(), nullptr);
    QVERIFY(!linkItemInMenu());
    startInMode(0);
    QCOMPARE(FormPimMain->Engine.LabelMsgStr.Caption, QByteArray("one"));
    QCOMPARE(enteringLines(1), QList<QByteArray> {"two"});
    feeds().TakeHeadlines(headlines({"news"}));
    QCOMPARE(enteringLines(4), (QList<QByteArray> {"three", "one", "two", "three"}));
    QVERIFY(errors().isEmpty());
}

void TestPimMainFeeds::sourcesInOrder_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QList<QByteArray>>("shown");

    QTest::newRow("file") << 0 << QList<QByteArray> {"f1", "f2", "f1", "f2"};
    QTest::newRow("feeds") << 1 << QList<QByteArray> {"h1", "h2", "h1", "h2"};
    QTest::newRow("both, the file first") << 2 << QList<QByteArray> {"f1", "f2", "h1", "h2", "f1"};
    QTest::newRow("out of range reads as the file") << 9 << QList<QByteArray> {"f1", "f2", "f1"};
}

// The headlines reach the list before the display starts: the first line is the list's first.
void TestPimMainFeeds::sourcesInOrder()
{
    QFETCH(int, source);
    QFETCH(QList<QByteArray>, shown);
    startWith(source, {"f1", "f2"});
    feeds().TakeHeadlines(headlines({"h1", "h2"}));
    startInMode(0);
    QList<QByteArray> lines {FormPimMain->Engine.LabelMsgStr.Caption};
    lines += enteringLines(int(shown.size()) - 1);
    QCOMPARE(lines, shown);
    QCOMPARE(linkItemInMenu(), source == 1 || source == 2);
}

void TestPimMainFeeds::newHeadlinesAtNextLineChange_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("whole line, horizontal") << 0;
    QTest::newRow("flying characters") << 1;
    QTest::newRow("character by character") << 2;
    QTest::newRow("whole line, vertical") << 3;
}

// Headlines that change in the middle of a line: the line is finished as it was, the next line
// is the new list's first. A character mode reads its line again for every character, so the
// old line must be what it goes on reading.
void TestPimMainFeeds::newHeadlinesAtNextLineChange()
{
    QFETCH(int, mode);
    startWith(1, {});
    feeds().TakeHeadlines(headlines({"old first line", "old second line"}));
    startInMode(mode);
    tick(3);
    // A character mode has built a part of the line.
    for (int i = 0;
         i < 10000 && mode % 3 != 0 && FormPimMain->Engine.LabelMsgStr.Caption.size() < 3; ++i)
        tick();
    const QByteArray before = FormPimMain->Engine.LabelMsgStr.Caption;
    feeds().TakeHeadlines(headlines({"NEW", "NEWER"}));
    if (mode == 0 || mode == 3) {
        QCOMPARE(before, QByteArray("old first line"));
        // It moves on as it was until it has left the panel.
        const ScrollEngine& engine = FormPimMain->Engine;
        EngineLabel previous = engine.LabelMsgStr;
        for (int i = 0; i < 10000 && engine.LabelMsgStr.Caption == "old first line"; ++i) {
            previous = engine.LabelMsgStr;
            tick();
        }
        QCOMPARE(engine.LabelMsgStr.Caption, QByteArray("NEW"));
        if (mode == 0)
            QVERIFY(previous.Right() - engine.ScrStep < engine.Panel().x());
        else
            QVERIFY(previous.Top() + previous.Height() - engine.ScrStep < engine.Panel().y());
        return;
    }
    QVERIFY(!before.isEmpty());
    QVERIFY(QByteArray("old first line").startsWith(before));
    QByteArray built = before;
    for (int i = 0; i < 10000 && built != "old first line"; ++i) {
        tick();
        const QByteArray now = FormPimMain->Engine.LabelMsgStr.Caption;
        QVERIFY2(now.startsWith(built), now);
        built = now;
    }
    QCOMPARE(built, QByteArray("old first line"));
    // The next line built is the new list's first.
    for (int i = 0; i < 10000 && FormPimMain->Engine.LabelMsgStr.Caption != "NEW"; ++i) {
        tick();
        QVERIFY2(QByteArray("NEW").startsWith(FormPimMain->Engine.LabelMsgStr.Caption)
                     || FormPimMain->Engine.LabelMsgStr.Caption == "old first line",
                 FormPimMain->Engine.LabelMsgStr.Caption);
    }
    QCOMPARE(FormPimMain->Engine.LabelMsgStr.Caption, QByteArray("NEW"));
}

// The dialog's close takes the page: the source, the menu item, the service's feeds; back to
// the file alone, the service stops fetching.
void TestPimMainFeeds::dialogCloseApplies()
{
    startWith(0, {"f1"});
    WriteFEEDMIN(45);
    FormPimSet->show();
    FormPimSet->TabSheetFeed->RadioBtnSrcBoth->setChecked(true);
    FormPimSet->done(0);
    QCOMPARE(ReadMSGSRC(), 2);
    QVERIFY(linkItemInMenu());
    QVERIFY(feeds().Service() != nullptr);
    QCOMPARE(feeds().Service()->options().addresses,
             QStringList {"file:///nonexistent/pimmsg-test-feed.xml"});
    QCOMPARE(feeds().Service()->options().minutes, 45);
    feeds().TakeHeadlines(headlines({"h1"}));
    reset(); // as the window does after the dialog
    startStop();
    QCOMPARE(FormPimMain->Engine.LabelMsgStr.Caption, QByteArray("f1"));
    QCOMPARE(enteringLines(2), (QList<QByteArray> {"h1", "f1"}));

    FormPimSet->show();
    FormPimSet->TabSheetFeed->RadioBtnSrcFile->setChecked(true);
    FormPimSet->done(0);
    QVERIFY(!linkItemInMenu());
    QVERIFY(feeds().Service()->options().addresses.isEmpty());
    reset();
    startStop();
    QCOMPARE(enteringLines(2), (QList<QByteArray> {"f1", "f1"}));
}

void TestPimMainFeeds::openLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");

    QTest::newRow("https") << "https://example.org/news/1?a=b#c" << true;
    QTest::newRow("http") << "http://example.org/item" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://example.org/x" << true;
    QTest::newRow("none") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("ftp") << "ftp://example.org/x" << false;
    QTest::newRow("another program's scheme") << "mailto:a@example.org" << false;
    QTest::newRow("no host") << "https:///path" << false;
    QTest::newRow("relative") << "/news/1" << false;
    QTest::newRow("not an address") << "http://exa mple.org/" << false;
}

// The item is enabled exactly for a line with a web address, and opens only that.
void TestPimMainFeeds::openLink()
{
    QFETCH(QString, link);
    QFETCH(bool, opens);
    startWith(1, {});
    feeds().TakeHeadlines({{QStringLiteral("headline"), link}, {QStringLiteral("other"), {}}});
    startInMode(2);
    FormPimMain->PopupMenu1Popup(nullptr);
    QCOMPARE(FormPimMain->ItemOpenLink->isEnabled(), opens);
    FormPimMain->ItemOpenLinkClick(nullptr);
    if (opens)
        QCOMPARE(m_opened, QList<QUrl> {QUrl(link)});
    else
        QVERIFY(m_opened.isEmpty());
}

// A reload keeps the link of the line that the display finishes; the next line brings its own.
// A line of the message file has none.
void TestPimMainFeeds::heldLineKeepsItsLink()
{
    startWith(2, {"file line"});
    feeds().TakeHeadlines(headlines({"a", "b"}, QStringLiteral("https://old.example/")));
    startInMode(0);
    FormPimMain->PopupMenu1Popup(nullptr);
    QVERIFY(!FormPimMain->ItemOpenLink->isEnabled()); // the file's line
    QCOMPARE(enteringLines(1), QList<QByteArray> {"a"});
    feeds().TakeHeadlines(headlines({"x"}, QStringLiteral("https://new.example/")));
    FormPimMain->PopupMenu1Popup(nullptr);
    QVERIFY(FormPimMain->ItemOpenLink->isEnabled());
    FormPimMain->ItemOpenLink->trigger();
    QCOMPARE(m_opened, QList<QUrl> {QUrl("https://old.example/a")});
    QCOMPARE(enteringLines(2), (QList<QByteArray> {"file line", "x"}));
    FormPimMain->ItemOpenLink->trigger();
    QCOMPARE(m_opened.last(), QUrl("https://new.example/x"));
}

QTEST_MAIN(TestPimMainFeeds)
#include "tst_pimmain_feeds.moc"
