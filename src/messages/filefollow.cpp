#include "messages/filefollow.h"

#include "settings/inisettings.h"
#include "text/cp932.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <utility>

namespace {

QString fullPathOf(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

bool isStartUpFile(const QString& fullPath)
{
    return !fullPath.isEmpty() && fullPathOf(decodeCp932(ReadMSGTXFL())) == fullPath;
}

// MSGTXENC for the MSGTXFL file; a value out of range is automatic.
MessageEncodingChoice storedChoice()
{
    const std::int32_t value = ReadMSGTXENC();
    return value == 1 ? MessageEncodingChoice::ShiftJis
        : value == 2  ? MessageEncodingChoice::Utf8
                      : MessageEncodingChoice::Automatic;
}

QString brokenBytesText(const QString& path, qsizetype count)
{
    return QCoreApplication::translate("MessageFileFollow",
                                       "ﾌｧｲﾙ %1 には UTF-8 として正しくないﾊﾞｲﾄが %2 個あります。"
                                       "そのﾊﾞｲﾄは変えずに保存します")
        .arg(path)
        .arg(count);
}

} // namespace

MessageFileFollow::MessageFileFollow(QObject* parent) : QObject(parent)
{
    m_lineEnd = messageLineEnd(m_content, m_encoding);
    connect(&m_watch, &MessageFileWatch::contentChanged, this, &MessageFileFollow::fileChanged);
    connect(&m_watch, &MessageFileWatch::fileMissing, this, &MessageFileFollow::fileMissing);
    connect(&m_watch, &MessageFileWatch::fileUnreadable, this, &MessageFileFollow::fileUnreadable);
    connect(&m_watch, &MessageFileWatch::fileBack, this, &MessageFileFollow::fileBack);
}

MessageFileFollow::~MessageFileFollow() = default;

void MessageFileFollow::load(const QString& path)
{
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    QByteArray content = readMessageFileBytes(fullPath);
    const MessageEncodingChoice choice
        = isStartUpFile(fullPath) ? storedChoice() : MessageEncodingChoice::Automatic;
    const MessageEncoding encoding = chooseMessageEncoding(content, choice);
    const QString text = messageTextFromFile(content, encoding);
    // The text is the new file's now: a question about the old one has no answer.
    closeQuestion();
    setText(text, content, encoding);
    m_path = fullPath;
    m_content = std::move(content);
    showChoice(choice);
    setEncoding(encoding);
    m_watch.stop();
    setNotice(FollowNotice::None);
    m_brokenBytes = 0;
    applyFollowing();
    tellInvalidBytes(text);
}

void MessageFileFollow::saved(const QString& path, const QByteArray& bytes)
{
    closeQuestion();
    m_edited = false;
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    m_content = bytes;
    if (fullPath == m_path && m_watch.isWatching()) {
        m_watch.setKnownContent(bytes);
        return;
    }
    m_path = fullPath;
    m_watch.stop();
    setNotice(FollowNotice::None);
    applyFollowing();
}

void MessageFileFollow::setFollowing(bool on)
{
    m_followingOn = on;
    applyFollowing();
}

void MessageFileFollow::applyFollowing()
{
    if (!m_followingOn || m_path.isEmpty()) {
        m_watch.stop();
        setNotice(FollowNotice::None);
        return;
    }
    if (!m_watch.isWatching() || m_watch.path() != m_path) {
        setNotice(FollowNotice::None);
        m_watch.watch(m_path, m_content);
        // A change made while following was off is taken up now.
        m_watch.recheck();
    }
}

void MessageFileFollow::chooseEncoding(MessageEncodingChoice choice)
{
    showChoice(choice);
    if (m_path.isEmpty()) {
        // Text from no file: the choice says how the first save writes it.
        setEncoding(choice == MessageEncodingChoice::Utf8 ? MessageEncoding::Utf8
                                                          : MessageEncoding::ShiftJis);
        return;
    }
    const MessageEncoding encoding = chooseMessageEncoding(m_content, choice);
    if (!m_edited && encoding != m_encoding) {
        const QString text = messageTextFromFile(m_content, encoding);
        Q_EMIT aboutToReload();
        setText(text, m_content, encoding);
        setEncoding(encoding);
        tellInvalidBytes(text);
    } else {
        if (encoding == MessageEncoding::ShiftJis)
            Q_EMIT lineEndsReset(); // CR LF for every line
        setEncoding(encoding);
    }
    if (isStartUpFile(m_path))
        WriteMSGTXENC(int(choice));
}

void MessageFileFollow::showChoice(MessageEncodingChoice choice)
{
    m_choice = choice;
    Q_EMIT choiceChanged(choice);
}

void MessageFileFollow::setText(const QString& text, const QByteArray& bytes,
                                MessageEncoding encoding)
{
    m_edited = false;
    Q_EMIT textChanged(text, bytes, encoding);
}

void MessageFileFollow::setEncoding(MessageEncoding encoding)
{
    m_encoding = encoding;
    m_lineEnd = messageLineEnd(m_content, encoding);
    Q_EMIT encodingChanged(encoding);
}

bool MessageFileFollow::shownIsFollowed() const
{
    return QFileInfo(m_shownPath).absoluteFilePath() == m_path;
}

void MessageFileFollow::fileChanged(const QByteArray& content)
{
    if (m_telling) {
        m_changedMeanwhile = true;
        m_newestContent = content;
        return;
    }
    // The path shown names another file now: the text is no longer this file's.
    if (!shownIsFollowed())
        return;
    if (m_edited)
        askTakeFile(content);
    else
        takeFileText(content);
}

void MessageFileFollow::takeFileText(const QByteArray& content)
{
    const MessageEncoding encoding = m_choice == MessageEncodingChoice::Automatic
        ? followedMessageEncoding(content, m_content, m_encoding)
        : chooseMessageEncoding(content, m_choice);
    const QString text = messageTextFromFile(content, encoding);
    Q_EMIT aboutToReload();
    setText(text, content, encoding);
    m_content = content;
    setEncoding(encoding);
    m_brokenBytes = encoding == MessageEncoding::ShiftJis ? 0 : countEscapedBytes(text);
    noticeBrokenBytes();
}

void MessageFileFollow::setNotice(FollowNotice notice, const QString& text)
{
    if (notice == m_notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged(notice, text);
}

// Broken UTF-8 in a followed file is said as its other troubles are, once while it lasts; a
// file that is gone or unreadable has more to say, and says this once it is back.
void MessageFileFollow::noticeBrokenBytes()
{
    if (m_notice == FollowNotice::Missing || m_notice == FollowNotice::Unreadable)
        return;
    if (m_brokenBytes == 0) {
        setNotice(FollowNotice::None,
                  m_notice == FollowNotice::BrokenBytes
                      ? tr("ﾌｧｲﾙ %1 は UTF-8 として正しく読めました").arg(m_path)
                      : QString());
        return;
    }
    setNotice(FollowNotice::BrokenBytes, brokenBytesText(m_path, m_brokenBytes));
}

void MessageFileFollow::fileMissing()
{
    setNotice(FollowNotice::Missing,
              tr("ﾒｯｾｰｼﾞﾌｧｲﾙ %1 がなくなりました。表示中のﾒｯｾｰｼﾞはそのまま"
                 "残し、ﾌｧｲﾙが戻ったら読み直します")
                  .arg(m_path));
}

void MessageFileFollow::fileUnreadable(const QString& message)
{
    // The reader's own sentence, then what following does about it: one sentence to translate.
    setNotice(
        FollowNotice::Unreadable,
        tr("%1。表示中のﾒｯｾｰｼﾞはそのまま残し、読めるようになったら読み直します").arg(message));
}

void MessageFileFollow::fileBack()
{
    setNotice(FollowNotice::None, tr("ﾒｯｾｰｼﾞﾌｧｲﾙ %1 が戻りました。読み直しています").arg(m_path));
    noticeBrokenBytes();
}

// Broken UTF-8 keeps its bytes (a save writes them back unchanged); it is said once, when the
// file is loaded. Whoever hears it may answer with a modal box: a change the watch reports
// meanwhile waits for it, and is taken up once it is closed.
void MessageFileFollow::tellInvalidBytes(const QString& text)
{
    if (m_encoding == MessageEncoding::ShiftJis)
        return;
    const qsizetype count = countEscapedBytes(text);
    if (count == 0)
        return;
    m_telling = true;
    {
        const auto done = qScopeGuard([this] { m_telling = false; });
        Q_EMIT invalidBytesLoaded(brokenBytesText(m_path, count));
    }
    if (std::exchange(m_changedMeanwhile, false)) {
        QMetaObject::invokeMethod(
            this, [this, content = std::exchange(m_newestContent, {})] { fileChanged(content); },
            Qt::QueuedConnection);
    }
}

// One question at a time, and it waits for nobody: the watch goes on while it is open, and each
// further change only becomes what the answer takes.
void MessageFileFollow::askTakeFile(const QByteArray& content)
{
    m_askedContent = content;
    if (m_asking)
        return;
    m_asking = true;
    Q_EMIT questionNeeded(m_path);
}

void MessageFileFollow::answerQuestion(bool take)
{
    if (!m_asking)
        return;
    m_asking = false;
    const QByteArray newest = std::exchange(m_askedContent, {});
    if (!take || !shownIsFollowed())
        return;
    takeFileText(newest);
}

void MessageFileFollow::closeQuestion()
{
    if (!m_asking)
        return;
    m_asking = false;
    m_askedContent.clear();
    Q_EMIT questionWithdrawn();
}
