// TFontChooser: the settings dialog's font chooser. It offers the face, the size in points,
// bold, italic, underline, strike-out and the colour, without size limits. Whatever the user
// leaves untouched comes back exactly as it was primed: a stored face name that only maps onto
// an installed family keeps its bytes, a pixel height keeps its value, a system colour stays
// a system colour.
#pragma once

#include "types/font.h"

#include <QCoreApplication>
#include <QDialog>

class QCheckBox;
class QFontComboBox;
class QLabel;
class QSpinBox;
class TPanel;

class TFontChooser : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TFontChooser)

public:
    explicit TFontChooser(QWidget* parent = nullptr);

    void SetFont(const TFont& font);
    TFont Font() const;

    // Runs the chooser; true when the user confirmed.
    bool Execute();

private:
    void chooseColor();
    void updateSample();

    TFont m_primed;
    QString m_primedFamily;
    TColor m_color = clWindowText;
    QFontComboBox* m_face;
    QSpinBox* m_size;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_underline;
    QCheckBox* m_strikeOut;
    TPanel* m_colorSwatch;
    QLabel* m_sample;
};
