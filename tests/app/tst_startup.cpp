// Start-up's forms: what the settings dialog asks of the display reaches the main window that
// CreateForms made, the dialog itself knowing no window.
#include "app/startup.h"
#include "components/hslabel.h"
#include "dialogs/pimset.h"
#include "settings/inisettings.h"
#include "widgets/application.h"
#include "widgets/panel.h"
#include "widgets/speedbutton.h"
#include "window/pimmain.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

QStringList g_errors;
void collectError(const QString& message)
{
    g_errors.append(message);
}

bool displayRuns()
{
    return FormPimMain->SpeedBtnStartStop->Caption() == QLatin1String("S&TOP");
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Application::SetErrorSink(collectError); }
    void init();
    void cleanup();

    void colorsReachWindow_data();
    void colorsReachWindow();
    void fontReachesLabels();
    void testButtonResetsAndStarts();
};

void TestStartup::init()
{
    QFile::remove(IniFileName());
    g_errors.clear();
    CreateForms();
}

void TestStartup::cleanup()
{
    DestroyForms();
    TFormPimSet::ColorDialogAnswer = nullptr;
    TFormPimSet::FontDialogAnswer = nullptr;
    QFile::remove(IniFileName());
    QVERIFY2(g_errors.isEmpty(), qPrintable(g_errors.join(u'\n')));
}

void TestStartup::colorsReachWindow_data()
{
    QTest::addColumn<int>("part");
    QTest::newRow("window") << 0;
    QTest::newRow("button bar") << 1;
    QTest::newRow("message panel") << 2;
}

void TestStartup::colorsReachWindow()
{
    QFETCH(int, part);
    QPushButton* buttons[] = {FormPimSet->BitBtn1, FormPimSet->BitBtn2, FormPimSet->BitBtn3};
    const auto shown = [part] {
        return part == 0 ? FormPimMain->Color()
            : part == 1  ? FormPimMain->PanelTop->Color()
                         : FormPimMain->PanelMsg->Color();
    };
    const TColor chosen = 0x00302010 + part;
    TFormPimSet::ColorDialogAnswer = [chosen](TColor& color) {
        color = chosen;
        return true;
    };
    buttons[part]->click();
    QCOMPARE(shown(), chosen);
    // Only the part chosen for.
    QCOMPARE(FormPimMain->Color() == chosen, part == 0);
    QCOMPARE(FormPimMain->PanelTop->Color() == chosen, part == 1);
    QCOMPARE(FormPimMain->PanelMsg->Color() == chosen, part == 2);
}

// The chooser starts from the font the labels show, and the chosen one reaches both labels
// and the INI file.
void TestStartup::fontReachesLabels()
{
    TFont primed;
    TFont chosen = FormPimMain->LabelMsgStr->Font();
    chosen.Height = -31;
    TFormPimSet::FontDialogAnswer = [&](TFont& font) {
        primed = font;
        font = chosen;
        return true;
    };
    const TFont before = FormPimMain->LabelMsgStr->Font();
    FormPimSet->BitBtnFont->click();
    QVERIFY(primed == before);
    QVERIFY(FormPimMain->LabelMsgStr->Font() == chosen);
    QVERIFY(FormPimMain->LabelMsgChr->Font() == chosen);
    TFont stored(chosen);
    stored.Height = 0;
    LoadMsgFont(stored);
    QCOMPARE(stored.Height, -31);
}

// Starting a test resets the display (it takes the lettering just written) and starts it;
// ending it resets the display, which then stands still.
void TestStartup::testButtonResetsAndStarts()
{
    FormPimSet->show();
    QVERIFY(!FormPimMain->LabelMsgStr->Shadowdown());
    FormPimSet->RadioBtnShadowDn->setChecked(true);
    FormPimSet->BitBtnTestFmt->click();
    QVERIFY(FormPimMain->LabelMsgStr->Shadowdown());
    QVERIFY(displayRuns());
    FormPimSet->BitBtnTestFmt->click();
    QVERIFY(!displayRuns());
    FormPimSet->hide();
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
