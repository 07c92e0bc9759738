// The settings dialog's page "ﾌｨｰﾄﾞ": its place and defaults, the values shown from the INI
// file and written on close (only those that changed), rows added, edited and removed, an
// address refused at once with its reason, and the status column, which never shows a password.
#include "pimset_fixture.h"

#include "dialogs/pimset_feedpage.h"
#include "dialogs/spinedit.h"
#include "feeds/feedaddress.h"
#include "platform/profile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

using namespace PimSetTesting;

namespace {

SettingsFeedPage* page()
{
    return FormPimSet->TabSheetFeed;
}

QByteArray raw(const char* key)
{
    return GetPrivateProfileString("Pimmsg", key, "missing", IniFileName());
}

void setRaw(const char* key, const QByteArray& value)
{
    QVERIFY(WritePrivateProfileString("Pimmsg", key, value, IniFileName()));
}

FeedStatus status(const char* address, const QDateTime& lastFetch, const QString& state,
                  bool failing)
{
    return {.address = QString::fromLatin1(address),
            .lastFetch = lastFetch,
            .state = state,
            .failing = failing,
            .nextFetch = {}};
}

void enter(const QString& text)
{
    page()->EditFeedUrl->setText(text);
    page()->BitBtnFeedAdd->click();
}

QStringList column(int column)
{
    QStringList texts;
    for (int i = 0; i < page()->ListViewFeeds->topLevelItemCount(); ++i)
        texts << page()->ListViewFeeds->topLevelItem(i)->text(column);
    return texts;
}

} // namespace

class TestPimSetFeeds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Application::SetErrorSink(collectError); }
    void init();
    void cleanup() { endTest(); }

    void sixthPageWithDefaults();
    void shownFromIni_data();
    void shownFromIni();
    void writtenOnClose_data();
    void writtenOnClose();
    void rowsAddedEditedRemoved();
    void refusedAtOnce_data();
    void refusedAtOnce();
    void statusColumn();
    void passwordKeptNeverShown();
    void passwordStaysWithItsServer_data();
    void passwordStaysWithItsServer();

private:
    void showFeedPage();
};

void TestPimSetFeeds::init()
{
    startTest();
    createForms();
}

void TestPimSetFeeds::showFeedPage()
{
    FormPimSet->PageControl1->setCurrentWidget(page());
    FormPimSet->show();
}

// After "その他", in the dialog's half-width style; every control inside the page. Closed
// untouched, it writes no key of its own.
void TestPimSetFeeds::sixthPageWithDefaults()
{
    QTabWidget* tabs = FormPimSet->PageControl1;
    QCOMPARE(tabs->count(), 6);
    QCOMPARE(tabs->tabText(4), QStringLiteral("その他"));
    QCOMPARE(tabs->tabText(5), QStringLiteral("ﾌｨｰﾄﾞ"));
    QCOMPARE(tabs->widget(5), page());
    showFeedPage();
    // All six tabs in one row, the last one current: none is scrolled out of sight.
    const QTabBar* bar = tabs->tabBar();
    QVERIFY(bar->tabRect(0).left() >= 0);
    QVERIFY2(bar->tabRect(5).right() < tabs->width(),
             qPrintable(QString::number(bar->tabRect(5).right())));
    for (QWidget* control : page()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QVERIFY2(page()->rect().contains(control->geometry()), qPrintable(control->objectName()));

    QCOMPARE(page()->ListViewFeeds->topLevelItemCount(), 0);
    QCOMPARE(page()->SpinEditFeedMin->Value(), 30);
    QCOMPARE(page()->SpinEditFeedItems->Value(), 20);
    QVERIFY(!page()->CheckBoxFeedTitle->isChecked());
    QVERIFY(page()->RadioBtnSrcFile->isChecked());
    QVERIFY(!page()->BitBtnFeedEdit->isEnabled());
    QVERIFY(!page()->BitBtnFeedDel->isEnabled());
    FormPimSet->BitBtnCancel->click();
    for (const char* key : {"MSGSRC", "FEEDURLS", "FEEDMIN", "FEEDITEMS", "FEEDTITLE"})
        QCOMPARE(raw(key), QByteArray("missing"));
    QVERIFY(g_errors.isEmpty());
}

void TestPimSetFeeds::shownFromIni_data()
{
    QTest::addColumn<QByteArray>("msgsrc");
    QTest::addColumn<QByteArray>("minutes");
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("shownMinutes");
    QTest::addColumn<int>("shownItems");
    QTest::addColumn<bool>("shownTitle");

    QTest::newRow("feeds") << QByteArray("1") << QByteArray("60") << QByteArray("5")
                           << QByteArray("1") << 1 << 60 << 5 << true;
    QTest::newRow("both") << QByteArray("2") << QByteArray("5") << QByteArray("200")
                          << QByteArray("0") << 2 << 5 << 200 << false;
    QTest::newRow("clamped") << QByteArray("0") << QByteArray("2") << QByteArray("999")
                             << QByteArray("2") << 0 << 5 << 200 << false;
    QTest::newRow("odd values") << QByteArray("3") << QByteArray("x") << QByteArray("-1")
                                << QByteArray("yes") << 0 << 30 << 1 << false;
}

void TestPimSetFeeds::shownFromIni()
{
    QFETCH(QByteArray, msgsrc);
    QFETCH(QByteArray, minutes);
    QFETCH(QByteArray, items);
    QFETCH(QByteArray, title);
    QFETCH(int, source);
    QFETCH(int, shownMinutes);
    QFETCH(int, shownItems);
    QFETCH(bool, shownTitle);
    setRaw("MSGSRC", msgsrc);
    setRaw("FEEDMIN", minutes);
    setRaw("FEEDITEMS", items);
    setRaw("FEEDTITLE", title);
    setRaw("FEEDURLS", "https://a.example/rss  file:///home/u/b.xml");
    showFeedPage();
    const QRadioButton* radios[]
        = {page()->RadioBtnSrcFile, page()->RadioBtnSrcFeeds, page()->RadioBtnSrcBoth};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(radios[i]->isChecked(), i == source);
    QCOMPARE(page()->SpinEditFeedMin->Value(), shownMinutes);
    QCOMPARE(page()->SpinEditFeedItems->Value(), shownItems);
    QCOMPARE(page()->CheckBoxFeedTitle->isChecked(), shownTitle);
    QCOMPARE(column(SettingsFeedPage::AddressColumn),
             (QStringList {"https://a.example/rss", "file:///home/u/b.xml"}));
}

void TestPimSetFeeds::writtenOnClose_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("minutes"); // as typed
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("title");
    QTest::addColumn<QByteArray>("writtenMinutes");

    QTest::newRow("feeds, an hour") << 1 << "60" << 10 << true << QByteArray("60");
    QTest::newRow("both, below the least") << 2 << "1" << 200 << false << QByteArray("5");
    QTest::newRow("file, above the most") << 0 << "9999" << 1 << true << QByteArray("1440");
}

// The page's values reach the INI file when the dialog closes, however it closes, as the other
// pages' do; a field's number outside its range is written as the nearest bound.
void TestPimSetFeeds::writtenOnClose()
{
    QFETCH(int, source);
    QFETCH(QString, minutes);
    QFETCH(int, items);
    QFETCH(bool, title);
    QFETCH(QByteArray, writtenMinutes);
    setRaw("MSGSRC", source == 0 ? "1" : "0");
    showFeedPage();
    QRadioButton* radios[]
        = {page()->RadioBtnSrcFile, page()->RadioBtnSrcFeeds, page()->RadioBtnSrcBoth};
    radios[source]->setChecked(true);
    page()->SpinEditFeedItems->SetValue(items);
    page()->CheckBoxFeedTitle->setChecked(title);
    TSpinEdit* spin = page()->SpinEditFeedMin;
    spin->setFocus(Qt::TabFocusReason);
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(spin, Qt::Key_Delete);
    QTest::keyClicks(spin, minutes);
    QTest::keyClick(spin, Qt::Key_Escape);
    QVERIFY(!FormPimSet->isVisible());
    QCOMPARE(raw("MSGSRC"), QByteArray::number(source));
    QCOMPARE(raw("FEEDMIN"), writtenMinutes);
    QCOMPARE(raw("FEEDITEMS"), QByteArray::number(items));
    QCOMPARE(raw("FEEDTITLE"), title ? QByteArray("1") : QByteArray("missing"));
    QVERIFY2(g_errors.isEmpty(), qPrintable(g_errors.join('\n')));
}

// One address a row, in the order entered; a chosen row goes to the field, a change replaces
// it in place, the delete button removes it; the list is written on close, space-separated.
void TestPimSetFeeds::rowsAddedEditedRemoved()
{
    showFeedPage();
    enter(QStringLiteral("https://a.example/rss"));
    enter(QStringLiteral("  http://b.example/atom.xml  ")); // pasted with blanks
    page()->EditFeedUrl->setText(QStringLiteral("https://c.example/フィード?q=ニュース"));
    QTest::keyClick(page()->EditFeedUrl, Qt::Key_Return);
    QCOMPARE(column(SettingsFeedPage::AddressColumn),
             (QStringList {"https://a.example/rss", "http://b.example/atom.xml",
                           "https://c.example/フィード?q=ニュース"}));
    QVERIFY(page()->EditFeedUrl->text().isEmpty());

    page()->ListViewFeeds->setCurrentItem(page()->ListViewFeeds->topLevelItem(1));
    QCOMPARE(page()->EditFeedUrl->text(), QStringLiteral("http://b.example/atom.xml"));
    QVERIFY(page()->BitBtnFeedEdit->isEnabled());
    page()->EditFeedUrl->setText(QStringLiteral("https://b.example/atom.xml"));
    page()->BitBtnFeedEdit->click();
    page()->ListViewFeeds->setCurrentItem(page()->ListViewFeeds->topLevelItem(0));
    page()->BitBtnFeedDel->click();
    QCOMPARE(column(SettingsFeedPage::AddressColumn),
             (QStringList {"https://b.example/atom.xml", "https://c.example/フィード?q=ニュース"}));

    // The same feed twice is refused.
    enter(QStringLiteral("https://b.example/atom.xml"));
    QCOMPARE(g_errors.size(), 1);
    QVERIFY2(g_errors.first().contains(QStringLiteral("https://b.example/atom.xml")),
             qPrintable(g_errors.first()));
    QCOMPARE(page()->ListViewFeeds->topLevelItemCount(), 2);
    g_errors.clear();

    FormPimSet->BitBtnCancel->click();
    // Kept encoded, so the INI file holds ASCII whatever the address.
    QCOMPARE(raw("FEEDURLS"),
             QByteArray(
                 "https://b.example/atom.xml https://c.example/%E3%83%95%E3%82%A3%E3%83%BC%E3%83%89"
                 "?q=%E3%83%8B%E3%83%A5%E3%83%BC%E3%82%B9"));
    FormPimSet->show();
    QCOMPARE(page()->ListViewFeeds->topLevelItemCount(), 2);
    QCOMPARE(page()->ListViewFeeds->topLevelItem(1)->text(SettingsFeedPage::AddressColumn),
             QStringLiteral("https://c.example/フィード?q=ニュース"));
}

void TestPimSetFeeds::refusedAtOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asEdit");

    QTest::newRow("ftp") << "ftp://example.org/feed.xml" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("no scheme") << "example.org/feed" << false;
    QTest::newRow("not an address") << "ニュース" << false;
    QTest::newRow("a space inside") << "https://example.org/a feed" << false;
    QTest::newRow("changed into ftp") << "ftp://example.org/feed.xml" << true;
}

// An address that cannot be a feed is refused as it is entered, with its reason, in the error
// box; the list and the field stay as they were, so the user can correct it.
void TestPimSetFeeds::refusedAtOnce()
{
    QFETCH(QString, text);
    QFETCH(bool, asEdit);
    showFeedPage();
    const QString reason = FeedAddressFault(text);
    QVERIFY2(!reason.isEmpty(), "the address check refuses it");
    if (asEdit) {
        enter(QStringLiteral("https://example.org/feed.xml"));
        page()->ListViewFeeds->setCurrentItem(page()->ListViewFeeds->topLevelItem(0));
        page()->EditFeedUrl->setText(text);
        page()->BitBtnFeedEdit->click();
    } else {
        enter(text);
    }
    QCOMPARE(g_errors.size(), 1);
    QVERIFY2(g_errors.first().contains(reason), qPrintable(g_errors.first()));
    QCOMPARE(page()->EditFeedUrl->text(), text);
    QCOMPARE(column(SettingsFeedPage::AddressColumn),
             asEdit ? QStringList {"https://example.org/feed.xml"} : QStringList());
    g_errors.clear();
    FormPimSet->BitBtnCancel->click();
    QCOMPARE(raw("FEEDURLS"), asEdit ? QByteArray("https://example.org/feed.xml") : "missing");
}

// Each row shows what the service says of its feed: the time of the last fetch and the answer,
// or the error in red; a row the service does not know yet shows nothing.
void TestPimSetFeeds::statusColumn()
{
    const QDateTime fetched = QDateTime::currentDateTime();
    FormPimSet->CurrentFeedStatuses = [fetched] {
        return QList<FeedStatus> {
            status("https://ok.example/rss", fetched, QStringLiteral("200 OK"), false),
            status("https://down.example/rss", {}, QStringLiteral("接続できません"), true),
        };
    };
    setRaw("FEEDURLS", "https://ok.example/rss https://down.example/rss https://new.example/rss");
    showFeedPage();
    const QStringList states = column(SettingsFeedPage::StatusColumn);
    QCOMPARE(states.size(), 3);
    QVERIFY2(states[0].contains(fetched.toString(QStringLiteral("hh:mm"))), qPrintable(states[0]));
    QVERIFY2(states[0].endsWith(QStringLiteral("200 OK")), qPrintable(states[0]));
    QCOMPARE(states[1], QStringLiteral("接続できません"));
    QCOMPARE(states[2], QString());
    QTreeWidget* list = page()->ListViewFeeds;
    QCOMPARE(list->topLevelItem(1)->foreground(SettingsFeedPage::StatusColumn).color(),
             QColor(Qt::red));
    QVERIFY(list->topLevelItem(0)->foreground(SettingsFeedPage::StatusColumn).color()
            != QColor(Qt::red));

    // A row added while the dialog is open takes its status when the service reports it.
    enter(QStringLiteral("https://later.example/rss"));
    QCOMPARE(column(SettingsFeedPage::StatusColumn).last(), QString());
    page()->ShowStatuses(
        {status("https://later.example/rss", fetched, QStringLiteral("304 Not Modified"), false)});
    QVERIFY(
        column(SettingsFeedPage::StatusColumn).last().endsWith(QStringLiteral("304 Not Modified")));
    FormPimSet->CurrentFeedStatuses = nullptr;
}

// An address with a user name and password: the password is stored and used, but neither the
// address column, nor the field when the row is chosen, nor the status column shows it, even
// where a server's answer repeats it; changing the row without retyping it keeps it.
void TestPimSetFeeds::passwordKeptNeverShown()
{
    const QString secret = QStringLiteral("s3cret-Pw");
    FormPimSet->CurrentFeedStatuses = [secret] {
        return QList<FeedStatus> {status("https://user@feeds.example/private",
                                         QDateTime::currentDateTime(),
                                         QStringLiteral("401 for user:%1").arg(secret), true)};
    };
    showFeedPage();
    enter(QStringLiteral("https://user:%1@feeds.example/private").arg(secret));
    QVERIFY(g_errors.isEmpty());
    QTreeWidget* list = page()->ListViewFeeds;
    QTreeWidgetItem* row = list->topLevelItem(0);
    page()->ShowStatuses(FormPimSet->CurrentFeedStatuses());
    for (int c : {int(SettingsFeedPage::AddressColumn), int(SettingsFeedPage::StatusColumn)}) {
        QVERIFY2(!row->text(c).contains(secret), qPrintable(row->text(c)));
        QVERIFY2(!row->toolTip(c).contains(secret), qPrintable(row->toolTip(c)));
    }
    QCOMPARE(row->text(SettingsFeedPage::AddressColumn),
             QStringLiteral("https://user@feeds.example/private"));
    QVERIFY(row->text(SettingsFeedPage::StatusColumn).contains(QStringLiteral("401")));

    list->setCurrentItem(row);
    QVERIFY(!page()->EditFeedUrl->text().contains(secret));
    page()->EditFeedUrl->setText(page()->EditFeedUrl->text() + QStringLiteral("?all=1"));
    page()->BitBtnFeedEdit->click();
    QCOMPARE(
        page()->FeedAddresses(),
        QStringList {QStringLiteral("https://user:%1@feeds.example/private?all=1").arg(secret)});
    FormPimSet->BitBtnCancel->click();
    QCOMPARE(raw("FEEDURLS"),
             QStringLiteral("https://user:%1@feeds.example/private?all=1").arg(secret).toLatin1());
    FormPimSet->CurrentFeedStatuses = nullptr;
}

void TestPimSetFeeds::passwordStaysWithItsServer_data()
{
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("same server") << "https://user@feeds.example/other"
                                 << "https://user:pw@feeds.example/other";
    QTest::newRow("in the clear") << "http://user@feeds.example/private"
                                  << "http://user@feeds.example/private";
    QTest::newRow("another host") << "https://user@elsewhere.example/private"
                                  << "https://user@elsewhere.example/private";
    QTest::newRow("another port") << "https://user@feeds.example:8443/private"
                                  << "https://user@feeds.example:8443/private";
    QTest::newRow("another user") << "https://admin@feeds.example/private"
                                  << "https://admin@feeds.example/private";
    QTest::newRow("a new password") << "https://user:new@feeds.example/private"
                                    << "https://user:new@feeds.example/private";
}

// A row changed without its password keeps it only where it was to be sent.
void TestPimSetFeeds::passwordStaysWithItsServer()
{
    QFETCH(QString, changed);
    QFETCH(QString, stored);
    setRaw("FEEDURLS", "https://user:pw@feeds.example/private");
    showFeedPage();
    page()->ListViewFeeds->setCurrentItem(page()->ListViewFeeds->topLevelItem(0));
    page()->EditFeedUrl->setText(changed);
    page()->BitBtnFeedEdit->click();
    QVERIFY2(g_errors.isEmpty(), qPrintable(g_errors.join('\n')));
    QCOMPARE(page()->FeedAddresses(), QStringList {stored});
}

QTEST_MAIN(TestPimSetFeeds)
#include "tst_pimset_feeds.moc"
