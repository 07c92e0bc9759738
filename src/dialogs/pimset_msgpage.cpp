#include "dialogs/pimset_msgpage.h"

#include "dialogs/msgfollow.h"
#include "dialogs/pimset_controls.h"
#include "dialogs/pimset_host.h"
#include "messages/msgfile.h"
#include "platform/filewrite.h"
#include "settings/inisettings.h"
#include "text/cp932.h"
#include "types/errors.h"
#include "types/font.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <algorithm>

namespace {

// The hourglass for the whole application, restored however the action ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

SettingsMessagePage::SettingsMessagePage(SettingsHost& host, QTabWidget* tabs) : m_host(host)
{
    tabs->addTab(this, tr("ﾒｯｾｰｼﾞの編集"));
    GroupBox8 = makeGroupBox(tr("TXTﾌｧｲﾙの指定・編集"), this, QRect(2, 0, 505, 281));
    EditTxtFileName = place(new QLineEdit(GroupBox8), QRect(6, 24, 394, 25));
    BitBtnTxtFNameRef = makeButton(tr("参照(&R)..."), GroupBox8, QRect(404, 21, 96, 30));
    MemoMsg = place(new QPlainTextEdit(this), QRect(8, 55, 394, 218));
    MemoMsg->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMsg->setTabChangesFocus(true);
    new MessageLineBreaks(MemoMsg->document());
    MemoMsg->installEventFilter(this);
    BitBtnTxtFNameSav = makeButton(tr("保存(&S)..."), this, QRect(407, 61, 96, 30));
    LabelMsgEnc = place(new QLabel(tr("文字ｺｰﾄﾞ(&E)"), this), QRect(409, 100, 94, 17));
    ComboBoxMsgEnc = place(new QComboBox(this), QRect(407, 118, 96, 25));
    ComboBoxMsgEnc->addItems(
        // The two encodings' names are the same in every language.
        {tr("自動"), QStringLiteral("Shift-JIS"), QStringLiteral("UTF-8")});
    // The dialog's fixed-pitch face would cut "Shift-JIS" in a box this narrow.
    ComboBoxMsgEnc->setFont(DesignFont("ＭＳ Ｐゴシック", -17).toQFont());
    LabelMsgEnc->setBuddy(ComboBoxMsgEnc);

    connect(EditTxtFileName, &QLineEdit::textChanged, this,
            [this] { EditTxtFileNameChange(EditTxtFileName); });
    connect(MemoMsg, &QPlainTextEdit::textChanged, this, [this] { MemoMsgChange(MemoMsg); });
    onClick(BitBtnTxtFNameRef, this, &SettingsMessagePage::BitBtnTxtFNameRefClick);
    onClick(BitBtnTxtFNameSav, this, &SettingsMessagePage::BitBtnTxtFNameSavClick);
}

bool SettingsMessagePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MemoMsg && event->type() == QEvent::KeyPress)
        return memoKeyPress(*static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

// Shift+Enter, which would put a line separator inside the line, breaks the line as Enter does,
// and a key whose text holds a line separator inserts it as a line break: each as the one undo
// step that the user typed.
bool SettingsMessagePage::memoKeyPress(QKeyEvent& event)
{
    if (event.matches(QKeySequence::InsertLineSeparator)) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                        event.isAutoRepeat(), ushort(event.count()));
        QApplication::sendEvent(MemoMsg, &enter);
        return true;
    }
    if (MemoMsg->isReadOnly() || !hasInlineBreak(event.text()))
        return false;
    MemoMsg->insertPlainText(withBlockBreaks(event.text()));
    return true;
}

void SettingsMessagePage::LoadMessageFile(const QString& path)
{
    if (!isExistingFile(path)) {
        EditTxtFileName->clear();
        return;
    }
    // Kept as a full path, so that a save makes it the start-up file wherever the program
    // is started from. The field shows it only once the file is read: a refused file must not
    // become the one that the save button overwrites.
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    WaitCursor wait;
    m_host.messageFollower().load(fullPath);
    EditTxtFileName->setText(fullPath);
}

void SettingsMessagePage::ShowFollowNotice(const QString& text)
{
    EditTxtFileName->setToolTip(text);
    EditTxtFileName->setAccessibleDescription(text);
    QPalette palette = EditTxtFileName->palette();
    palette.setColor(QPalette::Text,
                     text.isEmpty() ? QApplication::palette(EditTxtFileName).color(QPalette::Text)
                                    : QColor(Qt::red));
    EditTxtFileName->setPalette(palette);
}

// The scroll timer hands its ticks to the GUI thread, so the list is read only there, between
// loads and edits, and needs no lock.
int SettingsMessagePage::MessageCount() const
{
    Q_ASSERT(QThread::currentThread() == thread());
    return messageCount(*MemoMsg->document());
}

QByteArray SettingsMessagePage::MessageLine(int index) const
{
    Q_ASSERT(QThread::currentThread() == thread());
    return messageLine(*MemoMsg->document(), index);
}

void SettingsMessagePage::BitBtnTxtFNameRefClick(QObject*)
{
    const QString current = EditTxtFileName->text();
    if (isExistingFile(current)) {
        const QFileInfo info(current);
        m_host.OpenDialog1()->setDirectory(info.absolutePath());
        m_host.OpenDialog1()->selectFile(info.fileName());
    }
    if (!m_host.runFileDialog(*m_host.OpenDialog1()))
        return;
    const QStringList chosen = m_host.OpenDialog1()->selectedFiles();
    if (!chosen.isEmpty())
        LoadMessageFile(chosen.first());
}

// The question names each character once, with its code, a few of them in full.
bool SettingsMessagePage::confirmLoss(const QList<char32_t>& lost)
{
    constexpr int Shown = 6;
    QString list;
    for (qsizetype i = 0; i < std::min<qsizetype>(lost.size(), Shown); ++i) {
        const char32_t ch = lost[i];
        list += QStringLiteral("  U+%1").arg(
            QString::number(uint(ch), 16).toUpper().rightJustified(4, u'0'));
        const QChar::Category category = QChar::category(ch);
        if (QChar::isPrint(ch) && category != QChar::Mark_NonSpacing
            && category != QChar::Mark_Enclosing)
            list += tr(" 「%1」").arg(QString::fromUcs4(&ch, 1));
        list += QLatin1Char('\n');
    }
    if (lost.size() > Shown)
        list += tr("  ほか %1 文字\n").arg(lost.size() - Shown);
    const QString question
        = tr("次の文字はシフトJISで表せません。保存すると、ファイルとエディタの"
             "これらの文字はすべて「?」になります。\n\n%1\nこのまま保存しますか?")
              .arg(list);
    return m_host.runLossQuestion(question);
}

// After a save that wrote them as "?", the editor shows them so too, in one undo step: the
// list, the display and the file then hold the same text.
void SettingsMessagePage::replaceInEditor(const QList<char32_t>& lost)
{
    const QSet<char32_t> lostSet(lost.cbegin(), lost.cend());
    QTextDocument* document = MemoMsg->document();
    QList<std::pair<int, int>> spans; // position, length in UTF-16 units
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool pair
                = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            const char32_t ch
                = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
            if (lostSet.contains(ch))
                spans.append({block.position() + int(i), pair ? 2 : 1});
            if (pair)
                ++i;
        }
    }
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (auto it = spans.crbegin(); it != spans.crend(); ++it) {
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.insertText(QStringLiteral("?"));
    }
    cursor.endEditBlock();
}

// The setting holds the path in Shift-JIS. A path with a character that Shift-JIS lacks would
// come back naming another file, so it is not stored, and the user is told.
void SettingsMessagePage::writeMessageFile(const QString& path, const QString& text,
                                           const QList<char32_t>& lost)
{
    WaitCursor wait;
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        throw EFileError(
            tr("%1 は通常のファイルではないため、メッセージファイルとして保存できません")
                .arg(path));
    const QByteArray bytes = encodeMessageText(text, m_host.messageFollower().encoding());
    checkSavedMessageFile(path, bytes);
    WriteFileReplacing(path, bytes);
    m_host.messageFollower().saved(path, bytes);
    if (!lost.isEmpty())
        replaceInEditor(lost);
    const QByteArray storedPath = encodeCp932(path);
    if (decodeCp932(storedPath) != path)
        throw EFileError(tr("ファイル名 %1 はシフトJISで表せないため、"
                            "起動時に読み込むファイルとして記録できません")
                             .arg(path));
    WriteMSGTXFL(storedPath);
    // The choice belongs to the file that the next start reads.
    WriteMSGTXENC(int(m_host.messageFollower().encodingChoice()));
}

// Characters that Shift-JIS cannot hold are never written as "?" without the user's consent:
// the question comes before anything is chosen or written, and a cancel changes nothing.
void SettingsMessagePage::BitBtnTxtFNameSavClick(QObject*)
{
    const QString text = messageFileText(*MemoMsg->document(), m_host.messageFollower().lineEnd());
    // A UTF-8 file holds every character; only a Shift-JIS one can lose some.
    const QList<char32_t> lost = m_host.messageFollower().encoding() == MessageEncoding::ShiftJis
        ? unencodableCp932(text)
        : QList<char32_t> {};
    if (!lost.isEmpty() && !confirmLoss(lost))
        return;
    const QString current = EditTxtFileName->text();
    if (isExistingFile(current)) {
        writeMessageFile(current, text, lost);
        BitBtnTxtFNameSav->setEnabled(false);
        return;
    }
    m_host.SaveDialog1()->setDefaultSuffix(QStringLiteral("TXT"));
    if (!m_host.runFileDialog(*m_host.SaveDialog1()))
        return;
    const QStringList chosen = m_host.SaveDialog1()->selectedFiles();
    if (chosen.isEmpty())
        return;
    EditTxtFileName->setText(chosen.first());
    writeMessageFile(chosen.first(), text, lost);
}

void SettingsMessagePage::EditTxtFileNameChange(QObject*)
{
    BitBtnTxtFNameSav->setEnabled(true);
}

void SettingsMessagePage::MemoMsgChange(QObject*)
{
    BitBtnTxtFNameSav->setEnabled(true);
}
