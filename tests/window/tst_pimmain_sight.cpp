// Ticks nobody can see: while the shown window is minimised, ticks move the engine on but
// nothing in the panel paints; shown again, the labels stand where the engine is and each
// paints once. (A panel without area needs no gate: the engine stands still there.)
#include "pimmain_fixture.h"

#include <QBackingStore>
#include <QImage>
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

QRect panelInWindow()
{
    const TPanel* panel = FormPimMain->PanelMsg;
    return {panel->mapTo(FormPimMain, QPoint()), panel->size()};
}

// What the window shows of the panel now, once the pending paints are done.
QImage shownPanel()
{
    flushUpdates();
    const auto* store = dynamic_cast<QImage*>(FormPimMain->backingStore()->paintDevice());
    if (!store)
        return {};
    const QRect area = panelInWindow();
    const qreal dpr = store->devicePixelRatio();
    return store->copy(QRect(area.topLeft() * dpr, area.size() * dpr))
        .convertToFormat(QImage::Format_RGB32);
}

// The same area painted anew, every widget on it.
QImage repaintedPanel()
{
    return FormPimMain->grab(panelInWindow()).toImage().convertToFormat(QImage::Format_RGB32);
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
    QTest::addColumn<QByteArray>("line");
    // Long enough that no line ends during the ticks, so every tick moves something; the long
    // line runs far beyond the panel, the short one ends in it.
    const QByteArray longLine = QByteArray("Hello, ticker ").repeated(20);
    const QByteArray shortLine = "Hi, " + QByteArray(60, 'i');
    for (int mode = 0; mode <= 4; ++mode) {
        QTest::addRow("mode %d", mode) << mode << longLine;
        QTest::addRow("mode %d, short line", mode) << mode << shortLine;
    }
}

void TstPimMainSight::unseenTicksPaintNothing()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, line);
    setMessageLines({line});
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
    // The one paint shows what painting the panel anew shows.
    const QImage restored = shownPanel();
    QVERIFY(!restored.isNull());
    QVERIFY(restored == repaintedPanel());

    // And it goes on painting as it ticks: what the tick changes in view, and only that. A
    // label that only moves takes its pixels along, so the panel may be the one that paints
    // what the move uncovered.
    const auto painted = [&] {
        return strPaints->count + chrPaints->count + panelPaints->count;
    };
    const int paintsBefore = painted();
    tick();
    const QImage next = shownPanel();
    QVERIFY(next == repaintedPanel());
    if (next != restored)
        QVERIFY(painted() > paintsBefore);
}

QTEST_MAIN(TstPimMainSight)
#include "tst_pimmain_sight.moc"
