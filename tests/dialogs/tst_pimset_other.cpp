// The settings dialog's page "その他" beyond its auto-run box: starting at login, shown from
// the autostart entry and applied when the dialog closes, and the pause under the pointer
// (HOVERSTOP); where the two boxes sit, writes that fail, and the dialog opened over a display
// that the pointer holds.
#include "pimset_fixture.h"

#include "components/mmtimer.h"
#include "desktop/autostart.h"
#include "platform/modulepath.h"
#include "widgets/panel.h"
#include "widgets/speedbutton.h"
#include "window/pimmain_hover.h"

#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace PimSetTesting;

class TestPimSetOther : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void loginRunShownFromEntry_data();
    void loginRunShownFromEntry();
    void loginRunAppliedOnClose_data();
    void loginRunAppliedOnClose();
    void refusedWritesLoseNothing_data();
    void refusedWritesLoseNothing();
    void hoverStopKey_data();
    void hoverStopKey();
    void openingResetsHeldDisplay();

private:
    void showOtherPage();
    QTemporaryDir m_config;
};

void TestPimSetOther::initTestCase()
{
    QVERIFY(m_config.isValid());
    // The user's own autostart folder is never touched.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    Application::SetErrorSink(collectError);
}

void TestPimSetOther::init()
{
    startTest();
    const QString autostart = m_config.filePath(QStringLiteral("autostart"));
    QFile::remove(autostart);
    QDir(autostart).removeRecursively();
    createForms();
}

void TestPimSetOther::cleanup()
{
    endTest();
}

void TestPimSetOther::showOtherPage()
{
    FormPimSet->PageControl1->setCurrentWidget(FormPimSet->TabSheetOther);
    FormPimSet->show();
}

// The given box keeps its place; the two new ones sit below it, inside the page, apart from
// each other, and every accelerator letter on the page is its own.
void TestPimSetOther::layout()
{
    showOtherPage();
    QCOMPARE(FormPimSet->CheckBoxAutoRun->geometry(), QRect(8, 24, 385, 17));
    QCOMPARE(FormPimSet->CheckBoxLoginRun->text(), QStringLiteral("ﾛｸﾞｲﾝ時にﾌﾟﾛｸﾞﾗﾑを起動(&L)"));
    QList<QRect> taken {FormPimSet->CheckBoxAutoRun->geometry()};
    QSet<QChar> letters {u'A'};
    for (QCheckBox* box : {FormPimSet->CheckBoxLoginRun, FormPimSet->CheckBoxHoverStop}) {
        QCOMPARE(box->parentWidget(), FormPimSet->TabSheetOther);
        QVERIFY(box->isVisible());
        QCOMPARE(box->x(), 8);
        QVERIFY(box->y() > FormPimSet->CheckBoxAutoRun->geometry().bottom());
        QVERIFY(FormPimSet->TabSheetOther->rect().contains(box->geometry()));
        for (const QRect& other : taken)
            QVERIFY(!other.intersects(box->geometry()));
        taken << box->geometry();
        const QRegularExpressionMatch accelerator
            = QRegularExpression(QStringLiteral("\\(&(.)\\)$")).match(box->text());
        QVERIFY(accelerator.hasMatch());
        const QChar letter = accelerator.captured(1).at(0);
        QVERIFY(!letters.contains(letter));
        letters << letter;
    }
}

void TestPimSetOther::loginRunShownFromEntry_data()
{
    QTest::addColumn<QString>("entry"); // "ours", "hidden", "other" or "none"
    QTest::addColumn<bool>("checked");
    QTest::newRow("no entry") << QStringLiteral("none") << false;
    QTest::newRow("entry for this program") << QStringLiteral("ours") << true;
    QTest::newRow("entry switched off") << QStringLiteral("hidden") << false;
    QTest::newRow("entry for another copy") << QStringLiteral("other") << false;
}

// The box shows what the entry says, not what the INI file holds; closing without a change
// leaves the entry byte for byte as it was.
void TestPimSetOther::loginRunShownFromEntry()
{
    QFETCH(QString, entry);
    QFETCH(bool, checked);
    const QString path = AutostartEntryPath();
    QByteArray content;
    if (entry == QLatin1String("ours"))
        content = AutostartEntry(GetModuleFileName()) + "# kept\n";
    else if (entry == QLatin1String("hidden"))
        content = AutostartEntry(GetModuleFileName()) + "Hidden=true\n";
    else if (entry == QLatin1String("other"))
        content = AutostartEntry(QStringLiteral("/usr/bin/pimmsg"));
    if (!content.isEmpty())
        writeBytes(path, content);
    showOtherPage();
    QCOMPARE(FormPimSet->CheckBoxLoginRun->isChecked(), checked);
    FormPimSet->BitBtnCancel->click();
    QVERIFY(!FormPimSet->isVisible());
    QCOMPARE(readBytes(path), content);
    QCOMPARE(QFileInfo::exists(path), !content.isEmpty());
    QCOMPARE(g_errors, QStringList());
}

void TestPimSetOther::loginRunAppliedOnClose_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<QString>("how");
    QTest::newRow("switched on, close button") << false << QStringLiteral("button");
    QTest::newRow("switched on, escape key") << false << QStringLiteral("escape");
    QTest::newRow("switched off, close button") << true << QStringLiteral("button");
    QTest::newRow("switched off, window close") << true << QStringLiteral("window");
}

// Like the auto-run choice beside it, the box takes effect when the dialog closes, however it
// closes: the entry for this executable is written, or removed.
void TestPimSetOther::loginRunAppliedOnClose()
{
    QFETCH(bool, before);
    QFETCH(QString, how);
    if (before)
        SetLoginRun(true);
    showOtherPage();
    QCOMPARE(FormPimSet->CheckBoxLoginRun->isChecked(), before);
    FormPimSet->CheckBoxLoginRun->setChecked(!before);
    QCOMPARE(LoginRunEnabled(), before); // nothing happens before the close
    if (how == QLatin1String("button"))
        QTest::mouseClick(FormPimSet->BitBtnCancel, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(FormPimSet, Qt::Key_Escape);
    else
        FormPimSet->close();
    QVERIFY(!FormPimSet->isVisible());
    QCOMPARE(LoginRunEnabled(), !before);
    QCOMPARE(QFileInfo::exists(AutostartEntryPath()), !before);
    if (!before)
        QCOMPARE(readBytes(AutostartEntryPath()), AutostartEntry(GetModuleFileName()));
    QCOMPARE(g_errors, QStringList());
    showOtherPage();
    QCOMPARE(FormPimSet->CheckBoxLoginRun->isChecked(), !before);
}

void TestPimSetOther::refusedWritesLoseNothing_data()
{
    QTest::addColumn<bool>("iniRefused");
    QTest::addColumn<bool>("entryRefused");
    QTest::newRow("autostart folder is a file") << false << true;
    QTest::newRow("INI file refused") << true << false;
}

// A refused entry is reported with its path and the dialog's INI values are still written; a
// refused INI file does not keep the entry from being written. The dialog closes either way.
void TestPimSetOther::refusedWritesLoseNothing()
{
    QFETCH(bool, iniRefused);
    QFETCH(bool, entryRefused);
    const QString autostart = QFileInfo(AutostartEntryPath()).path();
    if (entryRefused)
        writeBytes(autostart, "not a folder");
    showOtherPage();
    if (iniRefused) {
        QFile::remove(IniFileName());
        QVERIFY(QDir().mkdir(IniFileName()));
    }
    FormPimSet->CheckBoxLoginRun->setChecked(true);
    FormPimSet->CheckBoxHoverStop->setChecked(true);
    FormPimSet->CheckBoxAutoRun->setChecked(false);
    FormPimSet->BitBtnCancel->click();
    QVERIFY(!FormPimSet->isVisible());
    QCOMPARE(g_errors.size(), 1);
    if (entryRefused) {
        QVERIFY2(g_errors.first().contains(autostart), qPrintable(g_errors.first()));
        QCOMPARE(readBytes(autostart), QByteArray("not a folder"));
        QVERIFY(!LoginRunEnabled());
        QCOMPARE(ReadATRUN(), 0);
        QCOMPARE(ReadHOVERSTOP(), 1);
    } else {
        // The message, then the system's reason.
        QCOMPARE(g_errors.first(),
                 IniFileName() + QStringLiteral(" に書き込めません: ") + IniFileName()
                     + QStringLiteral(" はフォルダです"));
        QVERIFY(LoginRunEnabled());
    }
}

void TestPimSetOther::hoverStopKey_data()
{
    QTest::addColumn<int>("stored"); // -1: no key
    QTest::addColumn<bool>("checked");
    QTest::newRow("no key: off") << -1 << false;
    QTest::newRow("1: on") << 1 << true;
    QTest::newRow("0: off") << 0 << false;
    QTest::newRow("2: off, only 1 is on") << 2 << false;
}

// Shown from HOVERSTOP, on only for 1; written as 1 or 0 when the dialog closes.
void TestPimSetOther::hoverStopKey()
{
    QFETCH(int, stored);
    QFETCH(bool, checked);
    if (stored >= 0)
        WriteHOVERSTOP(stored);
    showOtherPage();
    QCOMPARE(FormPimSet->CheckBoxHoverStop->isChecked(), checked);
    FormPimSet->BitBtnCancel->click();
    QCOMPARE(ReadIniInt("Pimmsg", "HOVERSTOP", -1), checked ? 1 : 0);
    showOtherPage();
    FormPimSet->CheckBoxHoverStop->setChecked(!checked);
    QCOMPARE(ReadIniInt("Pimmsg", "HOVERSTOP", -1), checked ? 1 : 0);
    FormPimSet->BitBtnCancel->click();
    QCOMPARE(ReadIniInt("Pimmsg", "HOVERSTOP", -1), checked ? 0 : 1);
}

// Shown from the menu over a display that the pointer holds: the display still runs, so it is
// reset first as a running one is; the speed test then runs in full view although the pointer
// was on the panel when the dialog opened; the close leaves the display reset.
void TestPimSetOther::openingResetsHeldDisplay()
{
    const auto runs = [] {
        return FormPimMain->SpeedBtnStartStop->Caption() == QLatin1String("S&TOP");
    };
    const auto ticking = [] {
        return FormPimMain->MMTimerScrMsg->Enabled() != 0;
    };
    WriteHOVERSTOP(1);
    WriteSCRINTTIM(5000);
    FormPimMain->show();
    FormPimMain->SpeedBtnResetClick(nullptr);
    FormPimMain->SpeedBtnStartStopClic(nullptr);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(FormPimMain->PanelMsg, &enter);
    QVERIFY(FormPimMain->Pointer->Held());
    QVERIFY(runs());
    QVERIFY(!ticking());

    bool resetWhileOpen = false, testRuns = false;
    // Answered once the dialog is up: the reset before it processes waiting events.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, FormPimSet, [&] {
        if (QApplication::activeModalWidget() != FormPimSet)
            return;
        answer.stop();
        resetWhileOpen = !runs() && !ticking() && !FormPimMain->Pointer->Held();
        FormPimSet->PageControl1->setCurrentWidget(FormPimSet->TabSheetSpd);
        FormPimSet->BitBtnTestSpd->click();
        testRuns = runs() && ticking() && !FormPimMain->Pointer->Held();
        FormPimSet->reject();
    });
    answer.start();
    FormPimMain->ItemSetClick(nullptr);
    QVERIFY(resetWhileOpen);
    QVERIFY(testRuns);
    QVERIFY(!runs());
    QVERIFY(!ticking());
    QVERIFY(!FormPimMain->Pointer->Held());
}

QTEST_MAIN(TestPimSetOther)
#include "tst_pimset_other.moc"
