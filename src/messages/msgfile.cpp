#include "messages/msgfile.h"

#include "platform/filename.h"
#include "text/cp932.h"
#include "types/errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray normalizeLineEnds(QByteArray bytes)
{
    if (!bytes.contains('\r'))
        return bytes;
    char* data = bytes.data(); // detaches once; the text only shrinks
    const qsizetype size = bytes.size();
    qsizetype out = 0;
    for (qsizetype in = 0; in < size; ++in) {
        if (data[in] == '\r') {
            data[out++] = '\n';
            if (in + 1 < size && data[in + 1] == '\n')
                ++in;
        } else {
            data[out++] = data[in];
        }
    }
    bytes.truncate(out);
    return bytes;
}

QString messageTextFromBytes(QByteArray bytes)
{
    return decodeCp932(normalizeLineEnds(std::move(bytes)));
}

namespace {

// The document's dynamic property that says its blocks carry their line ends as user state.
constexpr const char* LineEndsPerBlock = "pimmsgLineEndsPerBlock";
// And the one that says it was filled from a UTF-8 file, whose characters that the editor
// cannot hold are kept as the escapes of their bytes. In Shift-JIS text the same escapes are
// broken bytes, which the display shows as they are.
constexpr const char* HoldsUtf8Bytes = "pimmsgHoldsUtf8Bytes";

QLatin1StringView lineEndText(LineEnd lineEnd)
{
    switch (lineEnd) {
    case LineEnd::Lf:
        return QLatin1StringView("\n");
    case LineEnd::Cr:
        return QLatin1StringView("\r");
    case LineEnd::CrLf:
        break;
    }
    return QLatin1StringView("\r\n");
}

// Calls take(kind) for each line end of the bytes, in order.
template<typename Take> void forEachLineEnd(const QByteArray& bytes, Take&& take)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            take(LineEnd::Lf);
        } else if (data[i] == '\r') {
            if (i + 1 < size && data[i + 1] == '\n') {
                take(LineEnd::CrLf);
                ++i;
            } else {
                take(LineEnd::Cr);
            }
        }
    }
}

// The raw text is the blocks' text in order, each block after the first preceded by a
// paragraph separator; a block never holds one itself. Copying it whole is much faster than
// asking every block for its text, and one pass turns the separators into line ends.
QString textWithLineEnd(const QTextDocument& document, LineEnd lineEnd)
{
    const QLatin1StringView end = lineEndText(lineEnd);
    const QString raw = document.toRawText();
    const qsizetype breaks = raw.count(QChar::ParagraphSeparator);
    QString text(raw.size() + breaks * (end.size() - 1), Qt::Uninitialized);
    QChar* out = text.data();
    for (const QChar ch : raw) {
        if (ch == QChar::ParagraphSeparator) {
            for (const char c : end)
                *out++ = QLatin1Char(c);
        } else {
            *out++ = ch;
        }
    }
    return text;
}

QString textWithLineEndsPerBlock(const QTextDocument& document, LineEnd lineEnd)
{
    QString text;
    text.reserve(qsizetype(document.characterCount()) * 2);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        text += block.text();
        if (block.next().isValid()) {
            const int state = block.userState();
            text += lineEndText(state >= 0 && state <= int(LineEnd::Cr) ? LineEnd(state) : lineEnd);
        }
    }
    return text;
}

} // namespace

LineEnd messageLineEnd(const QByteArray& bytes, MessageEncoding encoding)
{
    if (encoding == MessageEncoding::ShiftJis)
        return LineEnd::CrLf;
    std::array<qsizetype, 3> counts {};
    forEachLineEnd(bytes, [&](LineEnd kind) { ++counts[std::size_t(kind)]; });
    if (counts[0] == 0 && counts[1] == 0 && counts[2] == 0)
        return LineEnd::Lf;
    return LineEnd(std::max_element(counts.cbegin(), counts.cend()) - counts.cbegin());
}

void keepLineEnds(QTextDocument& document, const QByteArray& bytes, MessageEncoding encoding)
{
    const LineEnd style = messageLineEnd(bytes, encoding);
    bool mixed = false;
    if (encoding != MessageEncoding::ShiftJis)
        forEachLineEnd(bytes, [&](LineEnd kind) { mixed = mixed || kind != style; });
    document.setProperty(HoldsUtf8Bytes, encoding != MessageEncoding::ShiftJis);
    document.setProperty(LineEndsPerBlock, mixed);
    if (!mixed)
        return;
    QTextBlock block = document.begin();
    forEachLineEnd(bytes, [&](LineEnd kind) {
        if (block.isValid()) {
            block.setUserState(int(kind));
            block = block.next();
        }
    });
}

QString messageFileText(const QTextDocument& document, LineEnd lineEnd)
{
    return document.property(LineEndsPerBlock).toBool()
        ? textWithLineEndsPerBlock(document, lineEnd)
        : textWithLineEnd(document, lineEnd);
}

QByteArray messageFileBytes(const QTextDocument& document)
{
    return encodeCp932(textWithLineEnd(document, LineEnd::CrLf));
}

namespace {

QString bytesText(qint64 bytes)
{
    return QLocale(QLocale::English).toString(bytes);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void refuseSpecialFile(const QString& path)
{
    throw EFileError(QCoreApplication::translate(
                         "MessageFile",
                         "%1 は通常のファイルではないため、メッセージファイルとして読み込めません")
                         .arg(path));
}

// The limits' messages end as a load says, or as a save says: one sentence each.
[[noreturn]] void refuseLargeFile(const QString& path, qint64 size, bool saving = false)
{
    const char* const text = saving
        ? QT_TRANSLATE_NOOP("MessageFile",
                            "ファイル %1 は %2 バイトあり、読み込める大きさ "
                            "(%3 バイト) を超えているため保存できません")
        : QT_TRANSLATE_NOOP("MessageFile",
                            "ファイル %1 は %2 バイトあり、読み込める大きさ "
                            "(%3 バイト) を超えているため読み込めません");
    throw EFileError(QCoreApplication::translate("MessageFile", text)
                         .arg(path, bytesText(size), bytesText(MaxMessageFileBytes)));
}

// The first line longer than the limit, as its number from 1 and its length; 0 when none is.
std::pair<qsizetype, qsizetype> firstOverlongLine(const QByteArray& bytes)
{
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    qsizetype number = 1;
    for (const char* line = begin; line < end; ++number) {
        const char* stop = line;
        while (stop < end && *stop != '\n' && *stop != '\r')
            ++stop;
        if (stop - line > MaxMessageFileLineBytes)
            return {number, stop - line};
        if (stop < end && *stop == '\r' && stop + 1 < end && stop[1] == '\n')
            ++stop;
        line = stop + 1;
    }
    return {0, 0};
}

void refuseOverlongLine(const QString& path, const QByteArray& bytes, bool saving = false)
{
    const auto [line, length] = firstOverlongLine(bytes);
    if (line == 0)
        return;
    const char* const text = saving
        ? QT_TRANSLATE_NOOP("MessageFile",
                            "ファイル %1 の %2 行目は %3 バイトあり、1 行に読み込める"
                            "長さ (%4 バイト) を超えているため保存できません")
        : QT_TRANSLATE_NOOP("MessageFile",
                            "ファイル %1 の %2 行目は %3 バイトあり、1 行に読み込める"
                            "長さ (%4 バイト) を超えているため読み込めません");
    throw EFileError(
        QCoreApplication::translate("MessageFile", text)
            .arg(path, bytesText(line), bytesText(length), bytesText(MaxMessageFileLineBytes)));
}

} // namespace

void checkSavedMessageFile(const QString& path, const QByteArray& bytes)
{
    if (bytes.size() > MaxMessageFileBytes)
        refuseLargeFile(path, bytes.size(), true);
    refuseOverlongLine(path, bytes, true);
}

QString messageTextFromFile(QByteArray bytes, MessageEncoding encoding)
{
    if (encoding == MessageEncoding::ShiftJis)
        return messageTextFromBytes(std::move(bytes));
    // CR and LF never occur inside a UTF-8 sequence either.
    return decodeMessageBytes(normalizeLineEnds(std::move(bytes)), encoding);
}

QByteArray messageFileBytes(const QTextDocument& document, MessageEncoding encoding,
                            LineEnd lineEnd)
{
    if (encoding == MessageEncoding::ShiftJis)
        return messageFileBytes(document);
    return encodeMessageText(messageFileText(document, lineEnd), encoding);
}

QByteArray readMessageFileBytes(const QString& path)
{
    const QByteArray name = EncodeFileName(path);
    // A FIFO or a device is refused before it is opened: opening one may wait, or act.
    struct stat info { };
    if (::stat(name.constData(), &info) != 0)
        throw EFileError(QCoreApplication::translate("MessageFile", "ファイル %1 を開けません: %2")
                             .arg(path, systemReason(errno)));
    if (!S_ISREG(info.st_mode))
        refuseSpecialFile(path);
    if (info.st_size > MaxMessageFileBytes)
        refuseLargeFile(path, info.st_size);

    // The path may name another file by now; what is read is what was opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw EFileError(QCoreApplication::translate("MessageFile", "ファイル %1 を開けません: %2")
                             .arg(path, systemReason(errno)));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &info) != 0)
        throw EFileError(QCoreApplication::translate("MessageFile", "ファイル %1 を開けません: %2")
                             .arg(path, systemReason(errno)));
    if (!S_ISREG(info.st_mode))
        refuseSpecialFile(path);
    if (info.st_size > MaxMessageFileBytes)
        refuseLargeFile(path, info.st_size);

    // Some files tell a size of 0 and hold more (those of /proc), and a file may grow while it
    // is read: the reading itself stops one byte beyond the limit.
    QByteArray bytes;
    bytes.resize(qsizetype(std::max<qint64>(info.st_size, 4096)) + 1);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > MaxMessageFileBytes)
                break;
            bytes.resize(qsizetype(std::min<qint64>(2 * size, MaxMessageFileBytes + 1)));
        }
        const ssize_t got = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EFileError(
                QCoreApplication::translate("MessageFile", "ファイル %1 を読み込めません: %2")
                    .arg(path, systemReason(errno)));
        }
        if (got == 0)
            break;
        size += got;
    }
    if (size > MaxMessageFileBytes)
        throw EFileError(QCoreApplication::translate(
                             "MessageFile",
                             "ファイル %1 は読み込める大きさ (%2 バイト) を超えているため"
                             "読み込めません")
                             .arg(path, bytesText(MaxMessageFileBytes)));
    bytes.truncate(size);

    refuseOverlongLine(path, bytes);
    return bytes;
}

QString readMessageFile(const QString& path, MessageEncoding* encoding)
{
    QByteArray bytes = readMessageFileBytes(path);
    const MessageEncoding detected = detectMessageEncoding(bytes);
    if (encoding)
        *encoding = detected;
    return messageTextFromFile(std::move(bytes), detected);
}

bool isExistingFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

int messageCount(const QTextDocument& document)
{
    const int count = document.blockCount();
    return document.lastBlock().length() <= 1 ? count - 1 : count;
}

QByteArray messageLine(const QTextDocument& document, int index)
{
    if (index < 0 || index >= messageCount(document))
        return QByteArray();
    const QString line = document.findBlockByNumber(index).text();
    // A character that the editor holds as the bytes of its UTF-8 is shown as one Shift-JIS
    // lacks. At most three units of the line make one byte of the display (such a character,
    // a pair of surrogates written as "?"), so the first 3 x 4,096 units give the first 4,096
    // bytes whenever the line is that long.
    const QString head = line.left(3 * MaxMessageLineBytes + 3);
    const QString text
        = document.property(HoldsUtf8Bytes).toBool() ? withHeldCharactersShown(head) : head;
    // Every character encodes to at least one byte, so the first 4,096 characters give the
    // first 4,096 bytes whenever the whole line is that long; only then is the rest encoded.
    QByteArray bytes = encodeCp932(text.left(MaxMessageLineBytes));
    if (bytes.size() < MaxMessageLineBytes && text.size() > MaxMessageLineBytes)
        bytes = encodeCp932(text);
    bytes.truncate(MaxMessageLineBytes);
    return bytes;
}

namespace {

bool isInlineBreak(QChar ch)
{
    return ch == QChar::LineSeparator || ch == QChar(0x0085);
}

} // namespace

bool hasInlineBreak(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), isInlineBreak);
}

QString withBlockBreaks(QString text)
{
    std::replace_if(text.begin(), text.end(), isInlineBreak, QChar(u'\n'));
    return text;
}

MessageLineBreaks::MessageLineBreaks(QTextDocument* document)
    : QObject(document), m_document(document)
{
    connect(document, &QTextDocument::contentsChange, this, &MessageLineBreaks::noteChange);
    // The document is changed again only once its own change has ended, as any handler of
    // an editor's text change may.
    connect(document, &QTextDocument::contentsChanged, this, &MessageLineBreaks::splitNotedRange);
}

void MessageLineBreaks::noteChange(int position, int, int added)
{
    if (m_splitting || added == 0)
        return;
    m_from = m_from < 0 ? position : std::min(m_from, position);
    m_to = std::max(m_to, position + added);
}

void MessageLineBreaks::splitNotedRange()
{
    if (m_splitting || m_from < 0)
        return;
    const int from = m_from;
    const int to = m_to;
    m_from = m_to = -1;
    // A new edit empties the redo stack; undo and redo leave steps to redo, except a redo of
    // the last step, which brings back a state that was split already.
    if (m_document->availableRedoSteps() != 0)
        return;

    // A position of the document is the index of its raw text, which one copy gives faster
    // than block by block when much has changed; a keystroke asks for a character or two.
    QList<int> positions;
    const int end = std::min(to, m_document->characterCount());
    if (end - from < 4096) {
        for (int position = from; position < end; ++position) {
            if (isInlineBreak(m_document->characterAt(position)))
                positions.append(position);
        }
    } else {
        const QString raw = m_document->toRawText();
        for (int position = from; position < std::min<qsizetype>(end, raw.size()); ++position) {
            if (isInlineBreak(raw[position]))
                positions.append(position);
        }
    }
    if (positions.isEmpty())
        return;

    m_splitting = true;
    const auto done = qScopeGuard([this] { m_splitting = false; });
    QTextCursor cursor(m_document);
    cursor.joinPreviousEditBlock();
    // From the end, so that each replacement leaves the positions before it where they are.
    for (auto it = positions.crbegin(); it != positions.crend(); ++it) {
        cursor.setPosition(*it);
        cursor.setPosition(*it + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.insertBlock();
    }
    cursor.endEditBlock();
}
