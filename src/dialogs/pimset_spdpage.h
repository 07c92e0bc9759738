// The page "ｽｸﾛｰﾙの速度": the scroll period, the step and the pause between lines, written when
// the dialog closes, and a test button that shows them on the display behind the open dialog.
#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class SettingsHost;
class TSpinEdit;

class SettingsSpeedPage : public QWidget {
    Q_OBJECT
public:
    SettingsSpeedPage(SettingsHost& host, QTabWidget* tabs);

    QGroupBox* GroupBox1 = nullptr;
    TSpinEdit* SpinEditIntMs = nullptr;
    QLabel* Label4 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    TSpinEdit* SpinEditIntDot = nullptr;
    QLabel* Label5 = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    TSpinEdit* SpinEditLineDelay = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* BitBtnTestSpd = nullptr;

    // Writes the three values to the INI file.
    void SaveSpeed();

    void BitBtnTestSpdClick(QObject* Sender);
    void BitBtnTestSpdExit(QObject* Sender);
    void StopTestSpd();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsHost& m_host;
};
