// What the message panel shows after each tick: the pixels on the window's backing store, which a
// tick only partly paints (the labels' moves shift what was drawn), against a full repaint of the
// same area. A row at a device pixel ratio of 2 runs this program again with QT_SCALE_FACTOR=2.
#include "pimmain_fixture.h"

#include "text/sjis.h"
#include "types/lettering.h"

#include <QBackingStore>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>

using namespace PimMainTesting;

namespace {

// What the window shows of the panel now, once the pending paints are done.
QImage shownPanel()
{
    QCoreApplication::sendPostedEvents();
    const auto* store = dynamic_cast<QImage*>(FormPimMain->backingStore()->paintDevice());
    if (!store)
        return {};
    const QRect area = panelInWindow();
    const qreal dpr = store->devicePixelRatio();
    const QRect device(area.topLeft() * dpr, area.size() * dpr);
    return store->copy(device).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TstPimMainPixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { createForms(); }
    void cleanup()
    {
        TFormPimSet::FontDialogAnswer = nullptr;
        destroyForms();
    }

    void tickShowsFullRepaint_data();
    void tickShowsFullRepaint();
    void fontChosenShowsWholeCaption_data();
    void fontChosenShowsWholeCaption();
};

void TstPimMainPixels::tickShowsFullRepaint_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<qreal>("ratio");
    // Longer than the panel is wide, with double-byte characters and an empty line after it.
    const QByteArray longLine = "Pimmsg " + sjis("メッセージの表示 ") + "scrolls along, "
        + sjis("漢字とかな ") + "and on and on to the end of the line.";
    const QList<QByteArray> shortLines {"Ab C", "", sjis("あい")};
    const QList<QByteArray> longLines {longLine, "", "x"};
    for (qreal ratio : {1.0, 2.0}) {
        for (int mode = 0; mode <= 4; ++mode) {
            QTest::addRow("mode %d, short lines, %gx", mode, ratio)
                << mode << shortLines << 5 << false << ratio;
            QTest::addRow("mode %d, long line, shadow, %gx", mode, ratio)
                << mode << longLines << 3 << true << ratio;
        }
    }
}

// After every tick, through the line's end, the pause, the next line and a jump back to the far
// edge, the panel shows exactly what painting it anew shows.
void TstPimMainPixels::tickShowsFullRepaint()
{
    QFETCH(int, mode);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, step);
    QFETCH(bool, shadow);
    QFETCH(qreal, ratio);
    if (!qFuzzyCompare(qApp->devicePixelRatio(), ratio)) {
        if (qApp->devicePixelRatio() != 1.0)
            QSKIP("this run covers the rows of its own pixel ratio");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("tickShowsFullRepaint:") + QString::fromUtf8(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(300'000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        QVERIFY2(output.contains("PASS   : TstPimMainPixels::tickShowsFullRepaint("),
                 output.constData());
        return;
    }

    Save3DLabel({shadow, TColor(0x0000C0), false}); // dark red
    setMessageLines(lines);
    FormPimMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormPimMain));
    startInMode(mode);
    FormPimMain->Engine.ScrStep = step;
    QVERIFY(!shownPanel().isNull());
    QCOMPARE(shownPanel().devicePixelRatio(), ratio);

    int lineChanges = 0;
    for (int n = 0; n < 1500 && lineChanges < 3; ++n) {
        const int line = FormPimMain->Engine.LineIndex;
        if (FormPimMain->Engine.LineEndPending())
            pauseTick(FormPimMain->Engine.DelayTicks + 1);
        tick();
        lineChanges += FormPimMain->Engine.LineIndex != line;
        const QImage shown = shownPanel();
        const QImage repainted = repaintedPanel();
        QVERIFY2(shown == repainted, qPrintable(QStringLiteral("tick %1").arg(n)));
    }
    QCOMPARE(lineChanges, 3);
}

void TstPimMainPixels::fontChosenShowsWholeCaption_data()
{
    QTest::addColumn<int>("mode");
    for (int mode = 0; mode <= 4; ++mode)
        QTest::addRow("mode %d", mode) << mode;
}

// A font twice as large, chosen in the settings dialog while a line moves: after each tick that
// follows, the panel shows what it shows with each label as large as its caption is in the new
// font, every pixel of the caption and nothing cut off.
void TstPimMainPixels::fontChosenShowsWholeCaption()
{
    QFETCH(int, mode);
    setMessageLines({"Hello, ticker", sjis("あいうえお")});
    FormPimMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormPimMain));
    startInMode(mode);
    FormPimMain->Engine.ScrStep = 3;
    tick(4);
    TFont larger = FormPimMain->LabelMsgStr->Font();
    larger.Height *= 2;
    TFormPimSet::FontDialogAnswer = [&larger](TFont& font) {
        font = larger;
        return true;
    };
    FormPimSet->BitBtnFont->click();

    THSLabel measure;
    measure.SetFont(larger);
    for (int n = 1; n <= 3; ++n) {
        tick();
        const QImage shown = shownPanel();
        for (THSLabel* label : {FormPimMain->LabelMsgStr, FormPimMain->LabelMsgChr}) {
            measure.SetCaption(label->Caption());
            label->SetBounds(label->Left(), label->Top(), measure.Width(), measure.Height());
        }
        QVERIFY2(shown == repaintedPanel(), qPrintable(QStringLiteral("tick %1").arg(n)));
    }
}

QTEST_MAIN(TstPimMainPixels)
#include "tst_pimmain_pixels.moc"
