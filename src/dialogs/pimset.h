// TFormPimSet: the settings dialog. Its first page holds the message editor MemoMsg, whose
// lines are the message list that the display reads, and the message text file; the other
// pages edit the font and 3-D lettering, the speed, the colours and the auto-run choice.
//
// Colours and the font go to the main window and the INI file at once; the two test buttons
// write their page and restart the display behind the open dialog; the speed values, the
// lettering and the auto-run choice are written whenever the dialog closes, however it closes.
// Controls and handlers keep their given names and are public, so that the main window and
// the tests can drive them as the user would.
#pragma once

#include "types/colors.h"
#include "types/font.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QCheckBox;
class QColorDialog;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class MessageFollower;
class TFontChooser;
class THSLabel;
class TPanel;
class TSpinEdit;

class TFormPimSet : public QDialog {
    Q_OBJECT
public:
    explicit TFormPimSet(QWidget* parent = nullptr);
    ~TFormPimSet() override;

    // Replaces the message list by the file's lines and shows the path; a path that names no
    // existing file only empties the path field. Throws EFileError when the file cannot be read.
    void LoadMessageFile(const QString& path);

    // The message list: the count (a final line break adds no line) and a line's Shift-JIS
    // bytes, at most the first 4,096; an index outside the list gives an empty line.
    int MessageCount() const;
    QByteArray MessageLine(int index) const;

    // Tests answer the choosers in place of the user. Each hook gets what the chooser was
    // primed with and returns whether the user confirmed; an empty hook runs the chooser.
    static std::function<bool(TColor& color)> ColorDialogAnswer;
    static std::function<bool(TFont& font)> FontDialogAnswer;
    static std::function<bool(QFileDialog& dialog)> FileDialogAnswer;
    // Answers the question that a save asks before it writes characters that Shift-JIS lacks
    // as "?": gets the question's text, returns whether to save all the same.
    static std::function<bool(const QString& question)> LossQuestionAnswer;

    // Form and pages.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheetMsg = nullptr;
    QWidget* TabSheetFmt = nullptr;
    QWidget* TabSheetSpd = nullptr;
    QWidget* TabSheetColor = nullptr;
    QWidget* TabSheetOther = nullptr;
    QPushButton* BitBtnCancel = nullptr;

    // Page 1: the messages and their file.
    QGroupBox* GroupBox8 = nullptr;
    QLineEdit* EditTxtFileName = nullptr;
    QPushButton* BitBtnTxtFNameRef = nullptr;
    QPlainTextEdit* MemoMsg = nullptr;
    QPushButton* BitBtnTxtFNameSav = nullptr;
    // The file's encoding beside the path, and following the file (its box on page 5).
    MessageFollower* MsgFollower = nullptr;

    // Page 2: font and 3-D lettering.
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

    // Page 3: speed.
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

    // Page 4: colours.
    QPushButton* BitBtn1 = nullptr;
    TPanel* Panel1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    TPanel* Panel2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    TPanel* Panel3 = nullptr;
    QCheckBox* CheckBoxDefault = nullptr;

    // Page 5: other. Starting at login is kept in the desktop's autostart entry, not in the INI
    // file; the pause under the pointer is HOVERSTOP. Both are taken when the dialog closes.
    QCheckBox* CheckBoxAutoRun = nullptr;
    QCheckBox* CheckBoxLoginRun = nullptr;
    QCheckBox* CheckBoxHoverStop = nullptr;

    // Choosers, made at their first use so that start-up does not pay for them; each keeps
    // what its previous use left in it.
    QColorDialog* ColorDialog1();
    TFontChooser* FontDialog1();
    QFileDialog* OpenDialog1();
    QFileDialog* SaveDialog1();

    // Handlers.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void BitBtnTxtFNameRefClick(QObject* Sender);
    void BitBtnTxtFNameSavClick(QObject* Sender);
    void EditTxtFileNameChange(QObject* Sender);
    void MemoMsgChange(QObject* Sender);
    void BitBtn1Click(QObject* Sender);
    void BitBtn2Click(QObject* Sender);
    void BitBtn3Click(QObject* Sender);
    void CheckBoxDefaultEnter(QObject* Sender);
    void BitBtnFontClick(QObject* Sender);
    void CheckBoxShadowClick(QObject* Sender);
    void RadioBtnShadowDnClick(QObject* Sender);
    void RadioBtnShadowUpClick(QObject* Sender);
    void BitBtnShadowColorClick(QObject* Sender);
    void CheckBox3DDefaultEnter(QObject* Sender);
    void BitBtnTestFmtClick(QObject* Sender);
    void BitBtnTestFmtExit(QObject* Sender);
    void BitBtnTestSpdClick(QObject* Sender);
    void BitBtnTestSpdExit(QObject* Sender);

    // Private operations, public for the tests.
    void UpdateColorDefault();
    void Update3DDefault();
    void StopTestFmt();
    void StopTestSpd();

    // Closing runs FormCloseQuery first, whichever way the dialog closes.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createMessagePage();
    void createFormatPage();
    void createSpeedPage();
    void createColorPage();
    void createOtherPage();
    bool runColorDialog(TColor& color);
    bool runFileDialog(QFileDialog& dialog);
    void chooseBackground(TPanel* swatch, void (*apply)(TColor), void (*write)(TColor));
    void testClick(QPushButton* button, void (*writePage)(TFormPimSet&), QObject* Sender);
    bool memoKeyPress(QKeyEvent& event);
    bool confirmLoss(const QList<char32_t>& lost);
    void writeMessageFile(const QString& path, const QString& text, const QList<char32_t>& lost);
    void replaceInEditor(const QList<char32_t>& lost);
    void applyLoginRun();

    QColorDialog* m_colorDialog = nullptr;
    TFontChooser* m_fontDialog = nullptr;
    QFileDialog* m_openDialog = nullptr;
    QFileDialog* m_saveDialog = nullptr;
};

extern TFormPimSet* FormPimSet;
