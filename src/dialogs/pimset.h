// TFormPimSet: the settings dialog. Its first page holds the message editor MemoMsg, whose
// lines are the message list that the display reads, and the message text file; the other
// pages edit the font and 3-D lettering, the speed, the colours and the auto-run choice. Each
// page is a class of its own (dialogs/pimset_*page.h); the dialog keeps the given names of
// their controls, so that the main window and the tests can drive them as the user would.
//
// Colours and the font go to the main window and the INI file at once; the two test buttons
// write their page and restart the display behind the open dialog; the speed values, the
// lettering and the auto-run choice are written whenever the dialog closes, however it closes.
// The dialog knows no main window: what it asks of the display it says through its signals,
// which start-up connects to the window. The pages know no dialog: what they ask of it they
// ask through SettingsHost.
#pragma once

#include "dialogs/pimset_colorpage.h"
#include "dialogs/pimset_feedpage.h"
#include "dialogs/pimset_fmtpage.h"
#include "dialogs/pimset_host.h"
#include "dialogs/pimset_msgpage.h"
#include "dialogs/pimset_otherpage.h"
#include "dialogs/pimset_spdpage.h"
#include "types/colors.h"
#include "types/font.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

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
class MessageFollower;
class TFontChooser;
class THSLabel;
class TPanel;
class TSpinEdit;

class TFormPimSet : public QDialog, public SettingsHost {
    Q_OBJECT
public:
    explicit TFormPimSet(QWidget* parent = nullptr);
    ~TFormPimSet() override;

    // See SettingsMessagePage.
    void LoadMessageFile(const QString& path) { TabSheetMsg->LoadMessageFile(path); }
    int MessageCount() const { return TabSheetMsg->MessageCount(); }
    QByteArray MessageLine(int index) const { return TabSheetMsg->MessageLine(index); }

    // Tests answer the choosers in place of the user. Each hook gets what the chooser was
    // primed with and returns whether the user confirmed; an empty hook runs the chooser.
    static std::function<bool(TColor& color)> ColorDialogAnswer;
    static std::function<bool(TFont& font)> FontDialogAnswer;
    static std::function<bool(QFileDialog& dialog)> FileDialogAnswer;
    // Answers the question that a save asks before it writes characters that Shift-JIS lacks
    // as "?": gets the question's text, returns whether to save all the same.
    static std::function<bool(const QString& question)> LossQuestionAnswer;

    // The font the message display shows, which the font chooser starts from; none while no
    // display is there (start-up sets it).
    std::function<std::optional<TFont>()> CurrentMessageFont;
    // What the feeds' last fetches gave, for the page "ﾌｨｰﾄﾞ"; none while no feed is fetched.
    std::function<QList<FeedStatus>()> CurrentFeedStatuses;

    // Form and pages.
    QTabWidget* PageControl1 = nullptr;
    SettingsMessagePage* TabSheetMsg = nullptr;
    SettingsFormatPage* TabSheetFmt = nullptr;
    SettingsSpeedPage* TabSheetSpd = nullptr;
    SettingsColorPage* TabSheetColor = nullptr;
    SettingsOtherPage* TabSheetOther = nullptr;
    SettingsFeedPage* TabSheetFeed = nullptr;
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

    // Page 5: other.
    QCheckBox* CheckBoxAutoRun = nullptr;
    QCheckBox* CheckBoxLoginRun = nullptr;
    QCheckBox* CheckBoxHoverStop = nullptr;

    // Choosers, made at their first use so that start-up does not pay for them; each keeps
    // what its previous use left in it.
    QColorDialog* ColorDialog1();
    TFontChooser* FontDialog1();
    QFileDialog* OpenDialog1() override;
    QFileDialog* SaveDialog1() override;
    // Run a chooser, or its test hook when one is set; true when the user confirmed.
    bool runColorDialog(TColor& color) override;
    bool runFileDialog(QFileDialog& dialog) override;

    // Handlers of the form; those of the controls are on their pages.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);

    // Closing runs FormCloseQuery first, whichever way the dialog closes.
    void done(int result) override;

Q_SIGNALS:
    // A background colour was chosen for the window, its button bar or its message panel.
    void windowColorChosen(TColor color);
    void buttonBarColorChosen(TColor color);
    void messagePanelColorChosen(TColor color);
    // A font was chosen for the message labels; it is written after it reaches them.
    void messageFontChosen(const TFont& font);
    // A test button wrote its page: the display resets, then starts.
    void testStarted();
    // A test ended: the display resets.
    void testEnded();
    // A followed file's new text is about to replace the message list.
    void messagesAboutToReload();
    // The dialog closed and wrote the page "ﾌｨｰﾄﾞ": what the ticker shows and the feeds are
    // taken from the INI file again.
    void feedSettingsWritten();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void adoptPageControls();
    void nameControls();

    // What the pages ask of the dialog; see SettingsHost.
    bool runFontDialog(TFont& font) override;
    bool runLossQuestion(const QString& question) override;
    std::optional<TFont> shownMessageFont() const override;
    MessageFollower& messageFollower() override;
    void applyBackground(WindowPart part, TColor color) override;
    void applyMessageFont(const TFont& font) override;
    void startTest() override;
    void endTest() override;

    QColorDialog* m_colorDialog = nullptr;
    TFontChooser* m_fontDialog = nullptr;
    QFileDialog* m_openDialog = nullptr;
    QFileDialog* m_saveDialog = nullptr;
};

extern TFormPimSet* FormPimSet;
