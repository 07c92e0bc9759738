// The page "ﾒｯｾｰｼﾞの書式": the message font, which goes to the display and the INI file at once,
// the 3-D lettering, kept in the hidden label HSLabelTemp until the dialog closes, and a test
// button that shows the page's values on the display behind the open dialog.
#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class SettingsHost;
class THSLabel;
class TPanel;

class SettingsFormatPage : public QWidget {
    Q_OBJECT
public:
    SettingsFormatPage(SettingsHost& host, QTabWidget* tabs);

    QPushButton* BitBtnFont = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QCheckBox* CheckBoxShadow = nullptr;
    QGroupBox* GroupBox7 = nullptr;
    QRadioButton* RadioBtnShadowDn = nullptr;
    QRadioButton* RadioBtnShadowUp = nullptr;
    QPushButton* BitBtnShadowColor = nullptr;
    TPanel* PanelShadowColor = nullptr;
    QCheckBox* CheckBox3DDefault = nullptr;
    QPushButton* BitBtnTestFmt = nullptr;
    THSLabel* HSLabelTemp = nullptr;

    // Fills the controls from the INI file's lettering.
    void ShowLettering();
    // Writes the lettering to the INI file.
    void SaveLettering();

    void BitBtnFontClick(QObject* Sender);
    void CheckBoxShadowClick(QObject* Sender);
    void RadioBtnShadowDnClick(QObject* Sender);
    void RadioBtnShadowUpClick(QObject* Sender);
    void BitBtnShadowColorClick(QObject* Sender);
    void CheckBox3DDefaultEnter(QObject* Sender);
    void BitBtnTestFmtClick(QObject* Sender);
    void BitBtnTestFmtExit(QObject* Sender);
    void Update3DDefault();
    void StopTestFmt();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enableShadowControls(bool shadow);

    SettingsHost& m_host;
};
