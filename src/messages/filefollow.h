// Following the message file that the editor's text came from, without a widget: the file's
// bytes, the encoding they were read in and the line end every save writes, the encoding the
// user chose (kept as MSGTXENC for the start-up file, the MSGTXFL one), and, while following is
// on, taking the file's new content when another program changes it.
//
// A changed file is taken when the text holds no unsaved edits; with edits a question is
// needed first: one at a time, which holds nothing up, and whose answer takes the file's newest
// content. A followed file that goes away or cannot be read is said once, through
// noticeChanged; the text stays, the file is taken up as soon as it is back, and the notice
// ends once it has stayed back. Nothing here is shown: what happened is reported through the
// signals, and whoever shows the text decides how.
#pragma once

#include "messages/msgfile.h"
#include "messages/msgwatch.h"
#include "text/msgencoding.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// What following has to say about the file. None: nothing (again), the file is back.
enum class FollowNotice { None, Missing, Unreadable, BrokenBytes };

class MessageFileFollow : public QObject {
    Q_OBJECT
public:
    explicit MessageFileFollow(QObject* parent = nullptr);
    ~MessageFileFollow() override;

    // Reads the file in the encoding its bytes show (for the MSGTXFL file, the one MSGTXENC
    // chose) and gives its text through textChanged. Throws EFileError naming the file when
    // it cannot be read; nothing changes then.
    void load(const QString& path);
    // A save wrote these bytes to the file: from now on the text belongs to it, unedited.
    void saved(const QString& path, const QByteArray& bytes);
    // Reads the file's bytes again in the chosen encoding (unsaved edits are kept, to be saved
    // in it), and stores the choice when the file is the MSGTXFL one.
    void chooseEncoding(MessageEncodingChoice choice);
    // Follows the file while on, from now and after each load and save.
    void setFollowing(bool on);
    bool following() const { return m_watch.isWatching(); }

    // What the text shown is: whether it holds unsaved edits, and the file its path names.
    // A change is taken only while that is the followed file.
    void setTextEdited(bool edited) { m_edited = edited; }
    void setShownPath(const QString& path) { m_shownPath = path; }
    // The answer to questionNeeded: true takes the file's newest content, false keeps the
    // edits.
    void answerQuestion(bool take);

    const QString& path() const { return m_path; }
    MessageEncoding encoding() const { return m_encoding; }
    // The line end every save writes (see messageLineEnd).
    LineEnd lineEnd() const { return m_lineEnd; }
    // Automatic for a file other than the MSGTXFL one, whose choice MSGTXENC keeps.
    MessageEncodingChoice encodingChoice() const { return m_choice; }
    FollowNotice notice() const { return m_notice; }
    // Broken UTF-8 bytes in the content last taken from the followed file.
    qsizetype brokenBytes() const { return m_brokenBytes; }
    // What tells it of the file's changes; the follower takes up each as it says above.
    const MessageFileWatch& watch() const { return m_watch; }

Q_SIGNALS:
    // The text to show, read from these bytes in this encoding (whose line ends it keeps),
    // unedited.
    void textChanged(const QString& text, const QByteArray& bytes, MessageEncoding encoding);
    // Said just before textChanged when the text is reloaded rather than loaded: the display
    // finishes the line it shows first.
    void aboutToReload();
    // The encoding now kept for the text did not change its text, only how it is saved: each
    // line ends as that encoding's line end.
    void lineEndsReset();
    void encodingChanged(MessageEncoding encoding);
    void choiceChanged(MessageEncodingChoice choice);
    // The file's text has broken bytes: said once, as it is loaded. Changes that the file
    // goes through while this is being said wait until it returns (a box may be open).
    void invalidBytesLoaded(const QString& message);
    // The file changed while the text has unsaved edits: answerQuestion tells what to do.
    // Further changes meanwhile ask nothing more; the answer takes the newest.
    void questionNeeded(const QString& path);
    // The open question has no answer any more: the text is another file's, or saved.
    void questionWithdrawn();
    // Said once when it begins, and with None when it is over: with a text when the file is
    // back, with none when there is just nothing more to say (another file, following off).
    void noticeChanged(FollowNotice notice, const QString& text);

private:
    void applyFollowing();
    void fileChanged(const QByteArray& content);
    void fileMissing();
    void fileUnreadable(const QString& message);
    void fileBack();
    bool shownIsFollowed() const;
    void takeFileText(const QByteArray& content);
    void setText(const QString& text, const QByteArray& bytes, MessageEncoding encoding);
    void setEncoding(MessageEncoding encoding);
    void showChoice(MessageEncodingChoice choice);
    void setNotice(FollowNotice notice, const QString& text = {});
    void noticeBrokenBytes();
    void tellInvalidBytes(const QString& text);
    void askTakeFile(const QByteArray& content);
    void closeQuestion();

    MessageFileWatch m_watch;
    QString m_path; // the file the text came from or was saved to
    QByteArray m_content; // that file's bytes then
    QString m_shownPath;
    bool m_edited = false;
    bool m_followingOn = false;
    MessageEncoding m_encoding = MessageEncoding::ShiftJis;
    LineEnd m_lineEnd = LineEnd::CrLf;
    MessageEncodingChoice m_choice = MessageEncodingChoice::Automatic;
    FollowNotice m_notice = FollowNotice::None;
    qsizetype m_brokenBytes = 0; // in the text last taken from the followed file
    bool m_asking = false;
    QByteArray m_askedContent; // the newest content the open question is about
    bool m_telling = false; // invalidBytesLoaded is being said
    bool m_changedMeanwhile = false;
    QByteArray m_newestContent;
};
