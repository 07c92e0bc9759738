// The page "その他": starting the display with the program (ATRUN), starting the program at
// login (the desktop's autostart entry, not the INI file) and pausing under the pointer
// (HOVERSTOP); all three are taken when the dialog closes. The box for following the message
// file is added by the follower.
#pragma once

#include <QWidget>

class QCheckBox;
class QTabWidget;

class SettingsOtherPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsOtherPage(QTabWidget* tabs);

    QCheckBox* CheckBoxAutoRun = nullptr;
    QCheckBox* CheckBoxLoginRun = nullptr;
    QCheckBox* CheckBoxHoverStop = nullptr;

    // The entry is touched only when the box differs from what the entry says, so closing the
    // dialog rewrites nothing.
    void ApplyLoginRun();
};
