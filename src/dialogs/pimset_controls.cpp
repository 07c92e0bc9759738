#include "dialogs/pimset_controls.h"

#include "dialogs/pimset_host.h"
#include "dialogs/spinedit.h"
#include "widgets/panel.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QPushButton>

namespace {

// Translated where they are used: these are made before the catalogue is installed.
const char* const TestIdle = QT_TRANSLATE_NOOP("TestButton", "ﾃｽﾄ表示開始(&T)");
const char* const TestRunning = QT_TRANSLATE_NOOP("TestButton", "ﾃｽﾄ表示停止(&T)");

QString testCaption(const char* caption)
{
    return QCoreApplication::translate("TestButton", caption);
}

} // namespace

QPushButton* makeButton(const QString& caption, QWidget* parent, QRect geometry)
{
    auto* button = new QPushButton(caption, parent);
    // No button is pressed by Enter in a field; only Esc has a button of its own.
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

QGroupBox* makeGroupBox(const QString& caption, QWidget* parent, QRect geometry)
{
    return place(new QGroupBox(caption, parent), geometry);
}

TPanel* makeSwatch(QWidget* parent, QRect geometry)
{
    auto* panel = place(new TPanel(parent), geometry);
    panel->BevelOuter = bvLowered;
    panel->BevelInner = bvNone;
    panel->BevelWidth = 2;
    return panel;
}

TSpinEdit* makeSpinEdit(QWidget* parent, int minValue, int maxValue, int increment, int maxLength)
{
    auto* spin = place(new TSpinEdit(parent), QRect(9, 26, 72, 27));
    spin->SetRange(minValue, maxValue);
    spin->SetIncrement(increment);
    spin->SetMaxLength(maxLength);
    return spin;
}

bool focusMovedWithin(const QEvent& event)
{
    if (event.type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent&>(event).reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void showTestIdle(QPushButton* button)
{
    button->setText(testCaption(TestIdle));
}

bool testRunning(const QPushButton* button)
{
    return button->text() == testCaption(TestRunning);
}

// A page whose settings cannot be written starts no test, so the caption goes back to idle.
void toggleTest(SettingsHost& host, QPushButton* button, const std::function<void()>& writePage)
{
    if (button->text() == testCaption(TestIdle)) {
        button->setText(testCaption(TestRunning));
        try {
            writePage();
        } catch (...) {
            button->setText(testCaption(TestIdle));
            throw;
        }
        host.startTest();
    } else {
        button->setText(testCaption(TestIdle));
        host.endTest();
    }
}
