// Ticks nobody can see: while the shown window is minimised, ticks move the engine on but
// nothing in the panel paints; shown again, the labels stand where the engine is and each
// paints once. (A panel without area needs no gate: the engine stands still there.)
#include "pimmain_fixture.h"

#include <QPaintEvent>

using namespace PimMainTesting;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Lets every pending update run: paints come in posted update requests.
void flushUpdates()
{
    for (int n = 0; n < 3; ++n)
        QCoreApplication::processEvents();
}

} // namespace

class TstPimMainSight : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { createForms(); }
    void cleanup() { destroyForms(); }

    void unseenTicksPaintNothing_data();
    void unseenTicksPaintNothing();
};

void TstPimMainSight::unseenTicksPaintNothing_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("mode 0") << 0;
    QTest::newRow("mode 1") << 1;
    QTest::newRow("mode 2") << 2;
    QTest::newRow("mode 3") << 3;
    QTest::newRow("mode 4") << 4;
}

void TstPimMainSight::unseenTicksPaintNothing()
{
    QFETCH(int, mode);
    // Long enough that no line ends during the ticks, so every tick moves something.
    setMessageLines({QByteArray("Hello, ticker ").repeated(20)});
    FormPimMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormPimMain));
    startInMode(mode);
    tick(3);
    flushUpdates();

    THSLabel* str = FormPimMain->LabelMsgStr;
    THSLabel* chr = FormPimMain->LabelMsgChr;
    auto* strPaints = new PaintCounter(str);
    auto* chrPaints = new PaintCounter(chr);
    auto* panelPaints = new PaintCounter(FormPimMain->PanelMsg);
    const QRect strBefore = str->geometry();
    const QRect chrBefore = chr->geometry();
    const QRect engineBefore = FormPimMain->Engine.LabelMsgStr.Rect;
    const std::int32_t shownBefore = FormPimMain->Engine.ChrShown;

    FormPimMain->showMinimized();
    QTRY_VERIFY(FormPimMain->isMinimized());
    flushUpdates();
    strPaints->count = chrPaints->count = panelPaints->count = 0;

    tick(40);
    flushUpdates();
    // The engine went on: the string moved, or characters joined or flew.
    const bool moved = FormPimMain->Engine.LabelMsgStr.Rect != engineBefore
        || FormPimMain->Engine.ChrShown != shownBefore
        || FormPimMain->Engine.LabelMsgChr.Rect != chrBefore;
    QVERIFY(moved);
    QCOMPARE(strPaints->count, 0);
    QCOMPARE(chrPaints->count, 0);
    QCOMPARE(panelPaints->count, 0);
    // Only the measure of a caption may size the label; it never moves.
    QCOMPARE(str->pos(), strBefore.topLeft());

    FormPimMain->showNormal();
    QTRY_VERIFY(strPaints->count > 0);
    flushUpdates();
    // One paint of the window; a label whose size the measure changed meanwhile (mode 2) may
    // be painted once more by its own resize.
    const int most = mode == 2 ? 2 : 1;
    QVERIFY2(strPaints->count <= most, QByteArray::number(strPaints->count));
    QVERIFY2(panelPaints->count <= most, QByteArray::number(panelPaints->count));
    QCOMPARE(str->geometry(), FormPimMain->Engine.LabelMsgStr.Rect);
    QCOMPARE(str->Caption(), FormPimMain->Engine.LabelMsgStr.Caption);
    QCOMPARE(chr->geometry(), FormPimMain->Engine.LabelMsgChr.Rect);
    QCOMPARE(chr->isVisible(), FormPimMain->Engine.LabelMsgChr.Visible);

    // And it goes on painting as it ticks: a label that only moves takes its pixels along, so
    // the panel may be the one that paints what the move uncovered, and a character revealed
    // beyond the panel's edge (mode 2) paints nothing until the line changes.
    const auto painted = [&] {
        return strPaints->count + chrPaints->count + panelPaints->count;
    };
    const int afterRestore = painted();
    for (int n = 0; n < 400 && painted() == afterRestore; ++n) {
        tick();
        flushUpdates();
    }
    QVERIFY(painted() > afterRestore);
}

QTEST_MAIN(TstPimMainSight)
#include "tst_pimmain_sight.moc"
