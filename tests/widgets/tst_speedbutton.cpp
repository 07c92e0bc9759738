// The speed button: clicks on a release over it, the reports of the mouse that an auto-repeat
// relies on, also when the button is disabled while it is held, and its accelerator.
#include "widgets/speedbutton.h"

#include <QTest>

namespace {

// The handlers capture this, so a Recorder must stay at its address for as long as the button can
// still report. All four write to one list, which makes the order between them part of what is
// compared.
struct Recorder {
    QStringList events;
    void attach(TSpeedButton& button)
    {
        button.OnClick = [this](QObject*) {
            events << "click";
        };
        button.OnMouseDown = [this](QObject*, int x, int y) {
            events << QStringLiteral("down %1,%2").arg(x).arg(y);
        };
        button.OnMouseUp = [this](QObject*, int x, int y) {
            events << QStringLiteral("up %1,%2").arg(x).arg(y);
        };
        button.OnMouseMove = [this](QObject*, int x, int y) {
            events << QStringLiteral("move %1,%2").arg(x).arg(y);
        };
    }
};

} // namespace

class TstSpeedButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pressAndRelease_data();
    void pressAndRelease();
    void releaseAfterDisabledWhileHeld();
    void accelerator();
    void glyphTransparentColour();
};

// The button is 37 by 25 pixels, so 10,5 lies on it, 60,5 is past its right edge and 5,-3 is above
// it. The reports keep coming in the button's own coordinates even outside it, hence the -3; just
// the click depends on where the release falls.
void TstSpeedButton::pressAndRelease_data()
{
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("released over it")
        << QPoint(10, 5) << QStringList {"down 5,5", "move 10,5", "up 10,5", "click"};
    QTest::newRow("released beside it")
        << QPoint(60, 5) << QStringList {"down 5,5", "move 60,5", "up 60,5"};
    QTest::newRow("released above it")
        << QPoint(5, -3) << QStringList {"down 5,5", "move 5,-3", "up 5,-3"};
}

void TstSpeedButton::pressAndRelease()
{
    QFETCH(QPoint, releaseAt);
    QFETCH(QStringList, events);
    QWidget parent;
    TSpeedButton button(&parent);
    button.setGeometry(0, 0, 37, 25);
    Recorder recorder;
    recorder.attach(button);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(&button, releaseAt);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, releaseAt);
    QCOMPARE(recorder.events, events);
}

// A speed button that reaches its bound is disabled while held; the release must still come.
void TstSpeedButton::releaseAfterDisabledWhileHeld()
{
    QWidget parent;
    TSpeedButton button(&parent);
    button.setGeometry(0, 0, 37, 25);
    Recorder recorder;
    recorder.attach(button);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    button.SetEnabled(false);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // The release is reported without a click, although it falls on the button.
    QCOMPARE(recorder.events, (QStringList {"down 5,5", "up 5,5"}));
}

void TstSpeedButton::accelerator()
{
    QWidget window;
    TSpeedButton button(&window);
    button.SetCaption(QStringLiteral("S&TART"));
    QCOMPARE(button.Caption(), QStringLiteral("S&TART"));
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    int clicks = 0;
    button.OnClick = [&](QObject* sender) {
        QCOMPARE(sender, &button);
        ++clicks;
    };
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The key goes to the window and not to the button, which takes no focus, so it can reach the
    // button just as an accelerator: "S&TART" answers to Alt+T.
    QTest::keyClick(window.windowHandle(), Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(clicks, 1);
    button.SetEnabled(false);
    QTest::keyClick(window.windowHandle(), Qt::Key_T, Qt::AltModifier);
    // A click that was still queued would be delivered here, before the count is compared.
    QCoreApplication::processEvents();
    QCOMPARE(clicks, 1);
}

// The bottom-left pixel gives the colour that is not drawn.
void TstSpeedButton::glyphTransparentColour()
{
    // Format_RGB32 carries no alpha, so the transparency read back below can come just from
    // SetGlyph.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(0, 3, qRgb(0, 128, 0));
    // The same green away from the corner: the colour is taken out wherever it occurs, not at the
    // corner pixel alone.
    picture.setPixel(2, 2, qRgb(0, 128, 0));
    picture.setPixel(1, 1, qRgb(0, 0, 0));
    TSpeedButton button;
    button.SetGlyph(picture);
    QCOMPARE(qAlpha(button.Glyph().pixel(0, 3)), 0);
    QCOMPARE(qAlpha(button.Glyph().pixel(2, 2)), 0);
    QCOMPARE(qAlpha(button.Glyph().pixel(0, 0)), 255);
    // Black is a drawn colour like any other and must come back unchanged and opaque.
    QCOMPARE(button.Glyph().pixel(1, 1), qRgba(0, 0, 0, 255));
}

QTEST_MAIN(TstSpeedButton)
#include "tst_speedbutton.moc"
