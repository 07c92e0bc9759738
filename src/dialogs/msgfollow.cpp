/*
 * Ties the settings dialog's path field, editor and encoding box to a MessageFileFollow, which
 * holds the state of the followed file. The constructor adds an option box and an encoding label,
 * then wires signals both ways: edits, path changes and the user's choices go in, while text,
 * encoding, questions and notices come back to be shown. A question about unsaved edits goes into
 * a box that does not block, and its answer returns through answerQuestion. The option is read
 * again whenever the program shows the form.
 */
#include "dialogs/msgfollow.h"

#include "settings/inisettings.h"
#include "types/errors.h"
#include "widgets/application.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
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

} // namespace

MessageFollower::MessageFollower(QWidget& form, const Controls& controls)
    : QObject(&form), m_form(form), m_controls(controls)
{
    makeOption(controls.optionPage);
    // Must come before connectFile, which captures the label's pointer and makes it the receiver
    // of encodingChanged.
    makeEncodingLabel();
    // QComboBox emits activated for the user's choice alone, so the setCurrentIndex in connectFile
    // does not come back here as a new choice. The index is cast straight to the enum: the box's
    // entries must stand in the order of its values.
    connect(controls.encodingBox, &QComboBox::activated, this, [this](int index) {
        Application::Guard([&] { chooseEncoding(MessageEncodingChoice(index)); });
    });
    connectFile();

    CheckBoxMsgFollow->setChecked(ReadMSGFOLLOW() == 1);
    m_file.setFollowing(CheckBoxMsgFollow->isChecked());
    form.installEventFilter(this);
}

MessageFollower::~MessageFollower() = default;

// The fourth box of the page "その他", at the same spacing as the three above it.
void MessageFollower::makeOption(QWidget* page)
{
    CheckBoxMsgFollow = new QCheckBox(tr("ﾒｯｾｰｼﾞﾌｧｲﾙが変更されたら読み直す(&W)"), page);
    CheckBoxMsgFollow->setObjectName(QStringLiteral("CheckBoxMsgFollow"));
    CheckBoxMsgFollow->setGeometry(8, 120, 385, 17);
    // QCheckBox emits clicked for the user but not for setChecked, so filling the box from the INI
    // file writes nothing back. Following changes before the write, and so holds even if the write
    // throws.
    connect(CheckBoxMsgFollow, &QCheckBox::clicked, this, [this](bool checked) {
        m_file.setFollowing(checked);
        Application::Guard([checked] { WriteMSGFOLLOW(checked ? 1 : 0); });
    });
}

void MessageFollower::makeEncodingLabel()
{
    QLineEdit* edit = m_controls.pathField;
    LabelMsgEncoding = new QLabel(edit);
    QFont small = LabelMsgEncoding->font();
    small.setPixelSize(12);
    LabelMsgEncoding->setFont(small);
    LabelMsgEncoding->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelMsgEncoding->setForegroundRole(QPalette::PlaceholderText);
    // Clicks on the label go through to the path field beneath it.
    LabelMsgEncoding->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Placed once from the field's present size, so the field must already have its final
    // geometry. The label ends 6 pixels before the right edge, and the text margin of 84 + 4 = 88
    // pixels below reserves that end for it.
    LabelMsgEncoding->setGeometry(edit->width() - EncodingLabelWidth - 6, 0, EncodingLabelWidth,
                                  edit->height());
    edit->setTextMargins(0, 0, EncodingLabelWidth + 4, 0);
    LabelMsgEncoding->setText(messageEncodingName(m_file.encoding()));
}

// The file's follower hears what the user sees of the text, and says what to show.
void MessageFollower::connectFile()
{
    // This pointer is captured below, so the editor must keep the same document for its whole
    // life. setPlainText refills it, whereas setDocument would leave these connections on the old
    // one.
    QTextDocument* document = m_controls.editor->document();
    // The signals report later changes only, so the present state is handed over first; the same
    // goes for the path below.
    m_file.setTextEdited(document->isModified());
    connect(document, &QTextDocument::modificationChanged, &m_file,
            &MessageFileFollow::setTextEdited);
    m_file.setShownPath(m_controls.pathField->text());
    connect(m_controls.pathField, &QLineEdit::textChanged, &m_file,
            &MessageFileFollow::setShownPath);

    connect(&m_file, &MessageFileFollow::textChanged, this, &MessageFollower::showText);
    connect(&m_file, &MessageFileFollow::aboutToReload, this, &MessageFollower::aboutToReload);
    connect(&m_file, &MessageFileFollow::lineEndsReset, this,
            [document] { keepLineEnds(*document, {}, MessageEncoding::ShiftJis); });
    connect(&m_file, &MessageFileFollow::encodingChanged, LabelMsgEncoding,
            [label = LabelMsgEncoding](MessageEncoding encoding) {
                label->setText(messageEncodingName(encoding));
            });
    connect(&m_file, &MessageFileFollow::choiceChanged, m_controls.encodingBox,
            [box = m_controls.encodingBox](MessageEncodingChoice choice) {
                box->setCurrentIndex(int(choice));
            });
    connect(&m_file, &MessageFileFollow::invalidBytesLoaded, this,
            &MessageFollower::showInvalidBytes);
    connect(&m_file, &MessageFileFollow::questionNeeded, this, &MessageFollower::ask);
    connect(&m_file, &MessageFileFollow::questionWithdrawn, this, &MessageFollower::closeQuestion);
    connect(&m_file, &MessageFileFollow::noticeChanged, this, &MessageFollower::noticeChanged);
}

// Every showing of the dialog fills its controls from the INI file again, this one included.
bool MessageFollower::eventFilter(QObject* watched, QEvent* event)
{
    // Spontaneous show events come from the window system, as when a minimized window returns, and
    // leave the option alone.
    if (watched == &m_form && event->type() == QEvent::Show && !event->spontaneous()) {
        Application::Guard([this] {
            CheckBoxMsgFollow->setChecked(ReadMSGFOLLOW() == 1);
            m_file.setFollowing(CheckBoxMsgFollow->isChecked());
        });
    }
    return QObject::eventFilter(watched, event);
}

void MessageFollower::load(const QString& path)
{
    m_file.load(path);
}

void MessageFollower::saved(const QString& path, const QByteArray& bytes)
{
    // The follower hears through modificationChanged that no edits are left before saved() gives
    // it the new bytes.
    m_controls.editor->document()->setModified(false);
    m_file.saved(path, bytes);
}

void MessageFollower::chooseEncoding(MessageEncodingChoice choice)
{
    m_file.chooseEncoding(choice);
}

void MessageFollower::showText(const QString& text, const QByteArray& bytes,
                               MessageEncoding encoding)
{
    QPlainTextEdit* editor = m_controls.editor;
    editor->setPlainText(text);
    keepLineEnds(*editor->document(), bytes, encoding);
    // Comes last, so that the loaded text counts as unedited whatever the two steps above did to
    // the document.
    editor->document()->setModified(false);
}

// Reported as the program reports a file it cannot read, so that it waits, as those do, until
// the start-up is done. A load shows the hourglass; the box is answered with the ordinary
// pointer.
void MessageFollower::showInvalidBytes(const QString& message)
{
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // Override cursors stack: this takes off the arrow alone and brings back the hourglass beneath
    // it, even if the report throws.
    const auto done = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    Application::ShowException(EFileError(message));
}

// A box that waits for nobody: the watch and the display go on while it is open, and the
// program can end.
void MessageFollower::ask(const QString& path)
{
    if (ReloadQuestionAnswer) {
        m_file.answerQuestion(ReloadQuestionAnswer(path));
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, Application::Title(),
                                tr("ﾒｯｾｰｼﾞﾌｧｲﾙ %1 が他のﾌﾟﾛｸﾞﾗﾑで変更されました。\n"
                                   "編集中のﾒｯｾｰｼﾞは保存されていません。")
                                    .arg(path),
                                QMessageBox::NoButton, &m_form);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* keep = box->addButton(tr("編集を残す(&K)"), QMessageBox::RejectRole);
    QPushButton* take = box->addButton(tr("ﾌｧｲﾙの内容にする(&F)"), QMessageBox::AcceptRole);
    // Enter and Escape both keep the edits; the file's text is taken only by its own button.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    connect(box, &QMessageBox::finished, this, [this, box, take] {
        // Cleared before the answer is passed on, so that a new question raised by that answer is
        // not wiped out afterwards.
        m_question = nullptr;
        m_file.answerQuestion(box->clickedButton() == take);
    });
    m_question = box;
    box->open();
}

void MessageFollower::closeQuestion()
{
    if (QMessageBox* box = m_question) {
        // Closing emits finished, which would count as the answer "keep"; a withdrawn question
        // must give none, so the handler is cut off first and m_question is cleared here in its
        // place.
        box->disconnect(this);
        m_question = nullptr;
        box->close();
    }
}
