// Between the settings dialog's message page and its file: the encoding of the file the
// editor's text came from (shown beside the path and used by every save), and, while the
// option on the page "その他" is on, following that file when another program changes it.
//
// Following takes the file's new text into the editor when the editor holds no unsaved edits,
// and asks first when it does, once for each change. The display is told before its list
// changes, so that it finishes the line it shows and goes on with the new text's first line.
// A file that goes away or cannot be read is said so once; the editor keeps its text and the
// file is taken up again when it is back.
#pragma once

#include "dialogs/msgfile.h"
#include "dialogs/msgwatch.h"
#include "text/msgencoding.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class TFormPimSet;

class MessageFollower : public QObject {
    Q_OBJECT
public:
    explicit MessageFollower(TFormPimSet& form);
    ~MessageFollower() override;

    // Replaces the editor's text by the file's, in the encoding its bytes show. Throws
    // EFileError naming the file when it cannot be read; the editor is then unchanged.
    void load(const QString& path);
    // A save wrote these bytes to the file: from now on the editor's text belongs to it.
    void saved(const QString& path, const QByteArray& bytes);

    MessageEncoding encoding() const { return m_encoding; }
    // The line end every save writes (see messageLineEnd).
    LineEnd lineEnd() const { return m_lineEnd; }
    // The encoding the user chose on the message page for the file; automatic for a file
    // other than the MSGTXFL one, whose choice MSGTXENC keeps.
    MessageEncodingChoice encodingChoice() const { return m_choice; }
    // Reads the file's bytes again in the chosen encoding (the editor's unsaved edits are kept,
    // to be saved in it), and stores the choice when the file is the MSGTXFL one.
    void chooseEncoding(MessageEncodingChoice choice);
    bool following() const { return m_watch.isWatching(); }

    // "ﾒｯｾｰｼﾞﾌｧｲﾙが変更されたら読み直す(&W)" on the page "その他", stored as MSGFOLLOW.
    QCheckBox* CheckBoxMsgFollow = nullptr;
    // The file's encoding, at the right end of the path field.
    QLabel* LabelMsgEncoding = nullptr;

    // Tests answer the question about unsaved edits in place of the user: true takes the
    // file's text, false keeps the edits. An empty hook shows the box.
    static std::function<bool(const QString& path)> ReloadQuestionAnswer;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFollowing(bool on);
    void fileChanged(const QByteArray& content);
    void fileMissing();
    void fileUnreadable(const QString& message);
    void takeFileText(const QByteArray& content);
    void setEncoding(MessageEncoding encoding);
    void showChoice(MessageEncodingChoice choice);
    void tellInvalidBytes(const QString& path, const QString& text);
    bool askTakeFile();
    template<typename Box> void whileBoxIsOpen(Box&& box, bool question = false);

    TFormPimSet& m_form;
    MessageFileWatch m_watch;
    QString m_path; // the file the editor's text came from or was saved to
    QByteArray m_content; // that file's bytes then
    MessageEncoding m_encoding = MessageEncoding::ShiftJis;
    MessageEncodingChoice m_choice = MessageEncodingChoice::Automatic;
    LineEnd m_lineEnd = LineEnd::CrLf;
    bool m_boxOpen = false;
    bool m_changedMeanwhile = false;
    QByteArray m_newestContent;
};
