// What the pages of the settings dialog share: placing their controls, connecting a control to
// a handler that runs under Application::Guard (so that an error is shown, not thrown into the
// event loop), and the two test buttons, whose caption is the test's state.
#pragma once

#include "widgets/application.h"

#include <QAbstractButton>
#include <QRect>
#include <QString>
#include <functional>

class QEvent;
class QGroupBox;
class QPushButton;
class QWidget;
class SettingsHost;
class TPanel;
class TSpinEdit;

template<typename Control> Control* place(Control* control, QRect geometry)
{
    control->setGeometry(geometry);
    return control;
}

QPushButton* makeButton(const QString& caption, QWidget* parent, QRect geometry);
QGroupBox* makeGroupBox(const QString& caption, QWidget* parent, QRect geometry);
TPanel* makeSwatch(QWidget* parent, QRect geometry);
TSpinEdit* makeSpinEdit(QWidget* parent, int minValue, int maxValue, int increment, int maxLength);

// Runs a page's handler with its control as the Sender; an error is shown.
template<typename Owner>
void guarded(Owner* owner, void (Owner::*handler)(QObject*), QObject* sender)
{
    Application::Guard([&] { (owner->*handler)(sender); });
}

// The handler runs on every click of the button.
template<typename Owner>
void onClick(QAbstractButton* button, Owner* owner, void (Owner::*handler)(QObject*))
{
    QObject::connect(button, &QAbstractButton::clicked, owner,
                     [=] { guarded(owner, handler, button); });
}

// A check box's click handler runs on every change of its state, also one the program makes.
template<typename Owner>
void onToggle(QAbstractButton* box, Owner* owner, void (Owner::*handler)(QObject*))
{
    QObject::connect(box, &QAbstractButton::toggled, owner, [=] { guarded(owner, handler, box); });
}

// A radio button's click handler runs when it becomes checked.
template<typename Owner>
void onChecked(QAbstractButton* radio, Owner* owner, void (Owner::*handler)(QObject*))
{
    QObject::connect(radio, &QAbstractButton::toggled, owner, [=](bool checked) {
        if (checked)
            guarded(owner, handler, radio);
    });
}

// The focus moved to another control of the dialog. Focus that leaves with the whole window
// (another application, the dialog closing, a menu) is not that.
bool focusMovedWithin(const QEvent& event);

// The test buttons of the pages "ﾒｯｾｰｼﾞの書式" and "ｽｸﾛｰﾙの速度". Starting a test writes the
// page's values, then asks the display to reset and start; ending one asks for a reset.
void showTestIdle(QPushButton* button);
bool testRunning(const QPushButton* button);
void toggleTest(SettingsHost& host, QPushButton* button, const std::function<void()>& writePage);
