// Between the settings dialog's message page and its file: the encoding of the file the
// editor's text came from (shown beside the path and used by every save), and, while the
// option on the page "その他" is on, following that file when another program changes it.
//
// Following takes the file's new text into the editor when the editor holds no unsaved edits,
// and asks first when it does: one question at a time, which does not hold anything up, and
// whose answer takes the file's newest text. The display is told before its list changes, so
// that it finishes the line it shows and goes on with the new text's first line.
// A followed file that goes away or cannot be read opens no box: the follower says so once,
// through noticeChanged, for the dialog and the window to show; the editor keeps its text, the
// file is taken up as soon as it is back, and the notice ends once it has stayed back.
#pragma once

#include "messages/msgfile.h"
#include "messages/msgwatch.h"
#include "text/msgencoding.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QMessageBox;
class TFormPimSet;

// What following has to say about the file. None: nothing (again), the file is back.
enum class FollowNotice { None, Missing, Unreadable, BrokenBytes };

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

Q_SIGNALS:
    // Said once when it begins, and with None when it is over: with a text when the file is
    // back, with none when there is just nothing more to say (another file, following off).
    void noticeChanged(FollowNotice notice, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFollowing(bool on);
    void fileChanged(const QByteArray& content);
    void fileMissing();
    void fileUnreadable(const QString& message);
    void fileBack();
    void takeFileText(const QByteArray& content);
    void setEncoding(MessageEncoding encoding);
    void setNotice(FollowNotice notice, const QString& text = {});
    void noticeBrokenBytes();
    void showChoice(MessageEncodingChoice choice);
    void tellInvalidBytes(const QString& path, const QString& text);
    void askTakeFile(const QByteArray& content);
    void answerQuestion(bool take);
    void closeQuestion();
    template<typename Box> void whileBoxIsOpen(Box&& box);

    TFormPimSet& m_form;
    MessageFileWatch m_watch;
    QString m_path; // the file the editor's text came from or was saved to
    QByteArray m_content; // that file's bytes then
    MessageEncoding m_encoding = MessageEncoding::ShiftJis;
    FollowNotice m_notice = FollowNotice::None;
    qsizetype m_brokenBytes = 0; // in the text last taken from the followed file
    QPointer<QMessageBox> m_question;
    QByteArray m_askedContent; // the newest content the open question is about
    MessageEncodingChoice m_choice = MessageEncodingChoice::Automatic;
    LineEnd m_lineEnd = LineEnd::CrLf;
    bool m_boxOpen = false;
    bool m_changedMeanwhile = false;
    QByteArray m_newestContent;
};
