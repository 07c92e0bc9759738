// Colour values: 0x00BBGGRR, and system colours resolved through the application's palette.
#include "types/colors.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

class TestColors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rgb_data();
    void rgb();
    void systemColors_data();
    void systemColors();
    void followsThePalette();
};

// Each row is checked in both directions. 0x123456 splits into red 56, green 34 and blue 12, the
// reverse of the order in which QColor takes them.
void TestColors::rgb_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<QColor>("rgb");
    QTest::newRow("white") << 16777215 << QColor(255, 255, 255);
    QTest::newRow("red is the low byte") << 0x0000FF << QColor(255, 0, 0);
    QTest::newRow("blue is the third byte") << 0xFF0000 << QColor(0, 0, 255);
    QTest::newRow("mixed") << 0x123456 << QColor(0x56, 0x34, 0x12);
}

void TestColors::rgb()
{
    QFETCH(int, color);
    QFETCH(QColor, rgb);
    QCOMPARE(ColorToRGB(color), rgb);
    QCOMPARE(RGBToColor(rgb), TColor(color));
}

// The palette group and role travel as plain ints and are cast back in the test. Grey text is the
// one row that looks in the Disabled group.
void TestColors::systemColors_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");
    QTest::newRow("clBtnFace") << int(clBtnFace) << int(QPalette::Active) << int(QPalette::Button);
    QTest::newRow("clWindowText") << int(clWindowText) << int(QPalette::Active)
                                  << int(QPalette::WindowText);
    QTest::newRow("clWindow") << int(clWindow) << int(QPalette::Active) << int(QPalette::Base);
    QTest::newRow("clGrayText") << int(clGrayText) << int(QPalette::Disabled)
                                << int(QPalette::Text);
    QTest::newRow("clBtnText") << int(clBtnText) << int(QPalette::Active)
                               << int(QPalette::ButtonText);
    // The bits between the top one and the low byte are set here, and the colour must still
    // resolve as clBtnFace does.
    QTest::newRow("only the low byte names it")
        << int(0x8000FF0F) << int(QPalette::Active) << int(QPalette::Button);
}

void TestColors::systemColors()
{
    QFETCH(int, color);
    QFETCH(int, group);
    QFETCH(int, role);
    QCOMPARE(ColorToRGB(color),
             QApplication::palette().color(QPalette::ColorGroup(group), QPalette::ColorRole(role)));
}

void TestColors::followsThePalette()
{
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    // Without a group argument setColor changes the role in all groups, so the Active lookup sees
    // it.
    palette.setColor(QPalette::Button, QColor(1, 2, 3));
    QApplication::setPalette(palette);
    // The colour must be read from the palette at each call; a value kept from before setPalette
    // would differ here.
    QCOMPARE(ColorToRGB(clBtnFace), QColor(1, 2, 3));
    QApplication::setPalette(saved);
    QCOMPARE(ColorToRGB(0x80000063), QColor(Qt::black)); // no such system colour
}

// The palette belongs to the application object, so a full QApplication is needed.
QTEST_MAIN(TestColors)
#include "tst_colors.moc"
