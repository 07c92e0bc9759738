// What the user sees of the message file's follower (messages/filefollow.h) in the settings
// dialog: the encoding of the file the editor's text came from, beside the path, and the
// option on the page "その他" that follows that file when another program changes it, with
// the question about unsaved edits and the editor taking the file's text.
//
// The question is one box at a time, which does not hold anything up. A followed file that
// goes away or cannot be read opens no box: noticeChanged says so once, for the dialog and the
// window to show. The display is told before its list changes (aboutToReload), so that it
// finishes the line it shows and goes on with the new text's first line.
#pragma once

#include "messages/filefollow.h"
#include "messages/msgfile.h"
#include "text/msgencoding.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QWidget;

class MessageFollower : public QObject {
    Q_OBJECT
public:
    // The dialog's controls the follower works with. The option's box goes on optionPage.
    struct Controls {
        QLineEdit* pathField = nullptr;
        QPlainTextEdit* editor = nullptr;
        QComboBox* encodingBox = nullptr;
        QWidget* optionPage = nullptr;
    };
    // Every showing of the form fills the option from the INI file again.
    MessageFollower(QWidget& form, const Controls& controls);
    ~MessageFollower() override;

    // Replaces the editor's text by the file's, in the encoding its bytes show. Throws
    // EFileError naming the file when it cannot be read; the editor is then unchanged.
    void load(const QString& path);
    // A save wrote these bytes to the file: from now on the editor's text belongs to it.
    void saved(const QString& path, const QByteArray& bytes);

    MessageEncoding encoding() const { return m_file.encoding(); }
    // The line end every save writes (see messageLineEnd).
    LineEnd lineEnd() const { return m_file.lineEnd(); }
    // The encoding the user chose on the message page for the file; automatic for a file
    // other than the MSGTXFL one, whose choice MSGTXENC keeps.
    MessageEncodingChoice encodingChoice() const { return m_file.encodingChoice(); }
    // Reads the file's bytes again in the chosen encoding (the editor's unsaved edits are kept,
    // to be saved in it), and stores the choice when the file is the MSGTXFL one.
    void chooseEncoding(MessageEncodingChoice choice);
    bool following() const { return m_file.following(); }

    // "ﾒｯｾｰｼﾞﾌｧｲﾙが変更されたら読み直す(&W)" on the page "その他", stored as MSGFOLLOW.
    QCheckBox* CheckBoxMsgFollow = nullptr;
    // The file's encoding, at the right end of the path field.
    QLabel* LabelMsgEncoding = nullptr;

    // Tests answer the question about unsaved edits in place of the user: true takes the
    // file's text, false keeps the edits. An empty hook shows the box.
    static std::function<bool(const QString& path)> ReloadQuestionAnswer;

Q_SIGNALS:
    // A followed file's new text is about to replace the editor's.
    void aboutToReload();
    // See MessageFileFollow::noticeChanged.
    void noticeChanged(FollowNotice notice, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeOption(QWidget* page);
    void makeEncodingLabel();
    void connectFile();
    void showText(const QString& text, const QByteArray& bytes, MessageEncoding encoding);
    void showInvalidBytes(const QString& message);
    void ask(const QString& path);
    void closeQuestion();

    QWidget& m_form;
    Controls m_controls;
    MessageFileFollow m_file;
    QPointer<QMessageBox> m_question;
};
