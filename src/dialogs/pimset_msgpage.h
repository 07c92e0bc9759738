// The page "ﾒｯｾｰｼﾞの編集": the message editor MemoMsg, whose lines are the message list that
// the display reads, and the message text file: its path, reading one and saving to it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class SettingsHost;

class SettingsMessagePage : public QWidget {
    Q_OBJECT
public:
    SettingsMessagePage(SettingsHost& host, QTabWidget* tabs);

    QGroupBox* GroupBox8 = nullptr;
    QLineEdit* EditTxtFileName = nullptr;
    QPushButton* BitBtnTxtFNameRef = nullptr;
    QPlainTextEdit* MemoMsg = nullptr;
    QPushButton* BitBtnTxtFNameSav = nullptr;
    // The file's encoding as the user chose it: "自動" (as its bytes show), "Shift-JIS" or
    // "UTF-8", in the order of MessageEncodingChoice; below the save button.
    QLabel* LabelMsgEnc = nullptr;
    QComboBox* ComboBoxMsgEnc = nullptr;

    // Replaces the message list by the file's lines and shows the path; a path that names no
    // existing file only empties the path field. Throws EFileError when the file cannot be read.
    void LoadMessageFile(const QString& path);

    // The message list: the count (a final line break adds no line) and a line's Shift-JIS
    // bytes, at most the first 4,096; an index outside the list gives an empty line.
    int MessageCount() const;
    QByteArray MessageLine(int index) const;

    // What following says about the file shows at the path field: its text in red and the
    // notice as its tool tip, until the notice is over (an empty text).
    void ShowFollowNotice(const QString& text);

    void BitBtnTxtFNameRefClick(QObject* Sender);
    void BitBtnTxtFNameSavClick(QObject* Sender);
    void EditTxtFileNameChange(QObject* Sender);
    void MemoMsgChange(QObject* Sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool memoKeyPress(QKeyEvent& event);
    bool confirmLoss(const QList<char32_t>& lost);
    void writeMessageFile(const QString& path, const QString& text, const QList<char32_t>& lost);
    void replaceInEditor(const QList<char32_t>& lost);

    SettingsHost& m_host;
};
