// The page "色の設定": the background colours of the window, its button bar and its message
// panel. A chosen colour goes to the window and to the INI file at once.
#pragma once

#include "dialogs/pimset_host.h"
#include "types/colors.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTabWidget;
class TPanel;

class SettingsColorPage : public QWidget {
    Q_OBJECT
public:
    SettingsColorPage(SettingsHost& host, QTabWidget* tabs);

    QPushButton* BitBtn1 = nullptr;
    TPanel* Panel1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    TPanel* Panel2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    TPanel* Panel3 = nullptr;
    QCheckBox* CheckBoxDefault = nullptr;

    // Fills the swatches from the INI file.
    void ShowColors();

    void BitBtn1Click(QObject* Sender);
    void BitBtn2Click(QObject* Sender);
    void BitBtn3Click(QObject* Sender);
    void CheckBoxDefaultEnter(QObject* Sender);
    void UpdateColorDefault();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseBackground(TPanel* swatch, WindowPart part, void (*write)(TColor));

    SettingsHost& m_host;
};
