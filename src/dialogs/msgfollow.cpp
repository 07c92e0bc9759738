#include "dialogs/msgfollow.h"

#include "dialogs/pimset.h"
#include "dialogs/pimset_msgpage.h"
#include "messages/msgfile.h"
#include "settings/inisettings.h"
#include "text/cp932.h"
#include "types/errors.h"
#include "widgets/application.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextDocument>

std::function<bool(const QString& path)> MessageFollower::ReloadQuestionAnswer;

namespace {

// The label's room at the right end of the path field, wide enough for "UTF-8 (BOM)".
constexpr int EncodingLabelWidth = 84;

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

} // namespace

MessageFollower::MessageFollower(TFormPimSet& form) : QObject(&form), m_form(form)
{
    // The fourth box of the page "その他", at the same spacing as the three above it.
    CheckBoxMsgFollow
        = new QCheckBox(QStringLiteral("ﾒｯｾｰｼﾞﾌｧｲﾙが変更されたら読み直す(&W)"), form.TabSheetOther);
    CheckBoxMsgFollow->setGeometry(8, 120, 385, 17);
    connect(CheckBoxMsgFollow, &QCheckBox::clicked, this, [this](bool checked) {
        setFollowing(checked);
        Application::Guard([checked] { WriteMSGFOLLOW(checked ? 1 : 0); });
    });

    QLineEdit* edit = form.EditTxtFileName;
    LabelMsgEncoding = new QLabel(edit);
    QFont small = LabelMsgEncoding->font();
    small.setPixelSize(12);
    LabelMsgEncoding->setFont(small);
    LabelMsgEncoding->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelMsgEncoding->setForegroundRole(QPalette::PlaceholderText);
    LabelMsgEncoding->setAttribute(Qt::WA_TransparentForMouseEvents);
    LabelMsgEncoding->setGeometry(edit->width() - EncodingLabelWidth - 6, 0, EncodingLabelWidth,
                                  edit->height());
    edit->setTextMargins(0, 0, EncodingLabelWidth + 4, 0);
    setEncoding(MessageEncoding::ShiftJis);

    connect(form.TabSheetMsg->ComboBoxMsgEnc, &QComboBox::activated, this, [this](int index) {
        Application::Guard([&] { chooseEncoding(MessageEncodingChoice(index)); });
    });

    connect(&m_watch, &MessageFileWatch::contentChanged, this, &MessageFollower::fileChanged);
    connect(&m_watch, &MessageFileWatch::fileMissing, this, &MessageFollower::fileMissing);
    connect(&m_watch, &MessageFileWatch::fileUnreadable, this, &MessageFollower::fileUnreadable);
    connect(&m_watch, &MessageFileWatch::fileBack, this, &MessageFollower::fileBack);

    CheckBoxMsgFollow->setChecked(ReadMSGFOLLOW() == 1);
    form.installEventFilter(this);
}

MessageFollower::~MessageFollower() = default;

// Every showing of the dialog fills its controls from the INI file again, this one included.
bool MessageFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_form && event->type() == QEvent::Show && !event->spontaneous()) {
        Application::Guard([this] {
            CheckBoxMsgFollow->setChecked(ReadMSGFOLLOW() == 1);
            setFollowing(CheckBoxMsgFollow->isChecked());
        });
    }
    return QObject::eventFilter(watched, event);
}

void MessageFollower::load(const QString& path)
{
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    QByteArray content = readMessageFileBytes(fullPath);
    const MessageEncodingChoice choice
        = isStartUpFile(fullPath) ? storedChoice() : MessageEncodingChoice::Automatic;
    const MessageEncoding encoding = chooseMessageEncoding(content, choice);
    const QString text = messageTextFromFile(content, encoding);
    // The editor's text is the new file's now: a question about the old one has no answer.
    closeQuestion();
    m_form.MemoMsg->setPlainText(text);
    keepLineEnds(*m_form.MemoMsg->document(), content, encoding);
    m_form.MemoMsg->document()->setModified(false);
    m_path = fullPath;
    m_content = std::move(content);
    showChoice(choice);
    setEncoding(encoding);
    m_watch.stop();
    setNotice(FollowNotice::None);
    m_brokenBytes = 0;
    setFollowing(CheckBoxMsgFollow->isChecked());
    tellInvalidBytes(fullPath, text);
}

void MessageFollower::saved(const QString& path, const QByteArray& bytes)
{
    closeQuestion();
    m_form.MemoMsg->document()->setModified(false);
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    m_content = bytes;
    if (fullPath == m_path && m_watch.isWatching()) {
        m_watch.setKnownContent(bytes);
        return;
    }
    m_path = fullPath;
    m_watch.stop();
    setNotice(FollowNotice::None);
    setFollowing(CheckBoxMsgFollow->isChecked());
}

void MessageFollower::setFollowing(bool on)
{
    if (!on || m_path.isEmpty()) {
        m_watch.stop();
        setNotice(FollowNotice::None);
        return;
    }
    if (!m_watch.isWatching() || m_watch.path() != m_path) {
        setNotice(FollowNotice::None);
        m_watch.watch(m_path, m_content);
        // A change made while the option was off is taken up now.
        m_watch.recheck();
    }
}

void MessageFollower::chooseEncoding(MessageEncodingChoice choice)
{
    showChoice(choice);
    if (m_path.isEmpty()) {
        // Text from no file: the choice says how the first save writes it.
        setEncoding(choice == MessageEncodingChoice::Utf8 ? MessageEncoding::Utf8
                                                          : MessageEncoding::ShiftJis);
        return;
    }
    const MessageEncoding encoding = chooseMessageEncoding(m_content, choice);
    if (!m_form.MemoMsg->document()->isModified() && encoding != m_encoding) {
        const QString text = messageTextFromFile(m_content, encoding);
        Q_EMIT m_form.messagesAboutToReload();
        m_form.MemoMsg->setPlainText(text);
        keepLineEnds(*m_form.MemoMsg->document(), m_content, encoding);
        m_form.MemoMsg->document()->setModified(false);
        setEncoding(encoding);
        tellInvalidBytes(m_path, text);
    } else {
        if (encoding == MessageEncoding::ShiftJis)
            keepLineEnds(*m_form.MemoMsg->document(), {}, encoding); // CR LF for every line
        setEncoding(encoding);
    }
    if (isStartUpFile(m_path))
        WriteMSGTXENC(int(choice));
}

void MessageFollower::showChoice(MessageEncodingChoice choice)
{
    m_choice = choice;
    m_form.TabSheetMsg->ComboBoxMsgEnc->setCurrentIndex(int(choice));
}

void MessageFollower::setEncoding(MessageEncoding encoding)
{
    m_encoding = encoding;
    m_lineEnd = messageLineEnd(m_content, encoding);
    LabelMsgEncoding->setText(messageEncodingName(encoding));
}

// The error box of a load is modal: a change the watch reports meanwhile waits for it, and is
// taken up once it is closed.
template<typename Box> void MessageFollower::whileBoxIsOpen(Box&& box)
{
    m_boxOpen = true;
    {
        // A load shows the hourglass; the box is answered with the ordinary pointer.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const auto done = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            m_boxOpen = false;
        });
        box();
    }
    if (std::exchange(m_changedMeanwhile, false)) {
        QMetaObject::invokeMethod(
            this, [this, content = std::exchange(m_newestContent, {})] { fileChanged(content); },
            Qt::QueuedConnection);
    }
}

void MessageFollower::fileChanged(const QByteArray& content)
{
    if (m_boxOpen) {
        m_changedMeanwhile = true;
        m_newestContent = content;
        return;
    }
    // The path field names another file now: the editor's text is no longer this file's.
    if (QFileInfo(m_form.EditTxtFileName->text()).absoluteFilePath() != m_path)
        return;
    if (m_form.MemoMsg->document()->isModified())
        askTakeFile(content);
    else
        takeFileText(content);
}

void MessageFollower::takeFileText(const QByteArray& content)
{
    const MessageEncoding encoding = m_choice == MessageEncodingChoice::Automatic
        ? followedMessageEncoding(content, m_content, m_encoding)
        : chooseMessageEncoding(content, m_choice);
    const QString text = messageTextFromFile(content, encoding);
    Q_EMIT m_form.messagesAboutToReload();
    m_form.MemoMsg->setPlainText(text);
    keepLineEnds(*m_form.MemoMsg->document(), content, encoding);
    m_form.MemoMsg->document()->setModified(false);
    m_content = content;
    setEncoding(encoding);
    m_brokenBytes = encoding == MessageEncoding::ShiftJis ? 0 : countEscapedBytes(text);
    noticeBrokenBytes();
}

void MessageFollower::setNotice(FollowNotice notice, const QString& text)
{
    if (notice == m_notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged(notice, text);
}

// Broken UTF-8 in a followed file is said as its other troubles are, once while it lasts; a
// file that is gone or unreadable has more to say, and says this once it is back.
void MessageFollower::noticeBrokenBytes()
{
    if (m_notice == FollowNotice::Missing || m_notice == FollowNotice::Unreadable)
        return;
    if (m_brokenBytes == 0) {
        setNotice(FollowNotice::None,
                  m_notice == FollowNotice::BrokenBytes
                      ? QStringLiteral("ﾌｧｲﾙ %1 は UTF-8 として正しく読めました").arg(m_path)
                      : QString());
        return;
    }
    setNotice(FollowNotice::BrokenBytes,
              QStringLiteral("ﾌｧｲﾙ %1 には UTF-8 として正しくないﾊﾞｲﾄが %2 個あります。"
                             "そのﾊﾞｲﾄは変えずに保存します")
                  .arg(m_path)
                  .arg(m_brokenBytes));
}

void MessageFollower::fileMissing()
{
    setNotice(FollowNotice::Missing,
              QStringLiteral("ﾒｯｾｰｼﾞﾌｧｲﾙ %1 がなくなりました。表示中のﾒｯｾｰｼﾞはそのまま"
                             "残し、ﾌｧｲﾙが戻ったら読み直します")
                  .arg(m_path));
}

void MessageFollower::fileUnreadable(const QString& message)
{
    setNotice(
        FollowNotice::Unreadable,
        message
            + QStringLiteral("。表示中のﾒｯｾｰｼﾞはそのまま残し、読めるようになったら読み直します"));
}

void MessageFollower::fileBack()
{
    setNotice(FollowNotice::None,
              QStringLiteral("ﾒｯｾｰｼﾞﾌｧｲﾙ %1 が戻りました。読み直しています").arg(m_path));
    noticeBrokenBytes();
}

// Broken UTF-8 keeps its bytes (a save writes them back unchanged); the user is told once,
// when the file is loaded.
void MessageFollower::tellInvalidBytes(const QString& path, const QString& text)
{
    if (m_encoding == MessageEncoding::ShiftJis)
        return;
    const qsizetype count = countEscapedBytes(text);
    if (count == 0)
        return;
    // Reported as the program reports a file it cannot read, so that it waits, as those do,
    // until the start-up is done.
    whileBoxIsOpen([&] {
        Application::ShowException(
            EFileError(QStringLiteral("ﾌｧｲﾙ %1 には UTF-8 として正しくないﾊﾞｲﾄが %2 個あります。"
                                      "そのﾊﾞｲﾄは変えずに保存します")
                           .arg(path)
                           .arg(count)));
    });
}

// One question at a time, and it waits for nobody: the watch and the display go on while it is
// open, each further change only becomes what the answer takes, and the program can end.
void MessageFollower::askTakeFile(const QByteArray& content)
{
    m_askedContent = content;
    if (m_question)
        return;
    if (ReloadQuestionAnswer) {
        answerQuestion(ReloadQuestionAnswer(m_path));
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, Application::Title(),
                                QStringLiteral("ﾒｯｾｰｼﾞﾌｧｲﾙ %1 が他のﾌﾟﾛｸﾞﾗﾑで変更されました。\n"
                                               "編集中のﾒｯｾｰｼﾞは保存されていません。")
                                    .arg(m_path),
                                QMessageBox::NoButton, &m_form);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* keep = box->addButton(QStringLiteral("編集を残す(&K)"), QMessageBox::RejectRole);
    QPushButton* take
        = box->addButton(QStringLiteral("ﾌｧｲﾙの内容にする(&F)"), QMessageBox::AcceptRole);
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    connect(box, &QMessageBox::finished, this,
            [this, box, take] { answerQuestion(box->clickedButton() == take); });
    m_question = box;
    box->open();
}

void MessageFollower::answerQuestion(bool take)
{
    m_question = nullptr;
    const QByteArray newest = std::exchange(m_askedContent, {});
    if (!take || QFileInfo(m_form.EditTxtFileName->text()).absoluteFilePath() != m_path)
        return;
    takeFileText(newest);
}

void MessageFollower::closeQuestion()
{
    if (QMessageBox* box = m_question) {
        box->disconnect(this);
        m_question = nullptr;
        m_askedContent.clear();
        box->close();
    }
}
