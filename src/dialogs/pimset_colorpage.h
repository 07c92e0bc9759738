// The page "色の設定": the background colours of the window, its button bar and its message
// panel. A chosen colour goes to the window and to the INI file at once.
#pragma once

#include "types/colors.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTabWidget;
class TFormPimSet;
class TPanel;

class SettingsColorPage : public QWidget {
    Q_OBJECT
public:
    SettingsColorPage(TFormPimSet& form, QTabWidget* tabs);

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
    using ColorChosen = void (TFormPimSet::*)(TColor);
    void chooseBackground(TPanel* swatch, ColorChosen chosen, void (*write)(TColor));

    TFormPimSet& m_form;
};
