// The About box: its texts completed once at creation, and the two ways to close it.
#include "dialogs/pimabout.h"
#include "widgets/icon.h"
#include "widgets/panel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Builds the About box, compares its texts, icon and geometry with fixed values, and closes it
// through its modal loop by Return and by a click on OK. Qt Test calls init and cleanup around
// each test function and each data row, so each starts with a new box in the global AboutBox.
// Deleting the box must also clear that global, which cleanup checks.
class TstPimAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { AboutBox = new TAboutBox; }
    void cleanup()
    {
        delete AboutBox;
        QVERIFY(!AboutBox);
    }

    void makeUp();
    void closes_data();
    void closes();
};

void TstPimAbout::makeUp()
{
    QCOMPARE(AboutBox->windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(AboutBox->size(), QSize(377, 268));
    QCOMPARE(AboutBox->ProductName->text(), QStringLiteral("ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ for Windows"));
    QCOMPARE(AboutBox->Version->text(), QStringLiteral("Version 1.00"));
    QCOMPARE(AboutBox->ProgramIcon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
             ProgramIconImage().convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(AboutBox->Panel1->BevelOuter, bvLowered);
    QCOMPARE(AboutBox->Panel1->geometry(), QRect(8, 8, 361, 217));
    QCOMPARE(AboutBox->OKButton->geometry(), QRect(271, 231, 98, 33));
    QVERIFY(AboutBox->OKButton->isDefault());
}

void TstPimAbout::closes_data()
{
    QTest::addColumn<bool>("enter");
    QTest::newRow("Enter") << true;
    QTest::newRow("OK button") << false;
}

// Opened several times, the box closes with OK each time and its version never grows.
void TstPimAbout::closes()
{
    QFETCH(bool, enter);
    for (int opening = 0; opening < 3; ++opening) {
        bool shown = false;
        // Queued before exec() because exec() blocks until the box closes; the zero timer fires
        // inside its event loop. The captured locals are still alive then, since exec() returns
        // within the same pass of the loop.
        QTimer::singleShot(0, AboutBox, [&] {
            shown = AboutBox->isVisible();
            if (enter)
                QTest::keyClick(AboutBox, Qt::Key_Return);
            else
                QTest::mouseClick(AboutBox->OKButton, Qt::LeftButton);
        });
        QCOMPARE(AboutBox->exec(), int(QDialog::Accepted));
        QVERIFY(shown);
        QVERIFY(!AboutBox->isVisible());
        QCOMPARE(AboutBox->Version->text(), QStringLiteral("Version 1.00"));
    }
}

QTEST_MAIN(TstPimAbout)
#include "tst_pimabout.moc"
