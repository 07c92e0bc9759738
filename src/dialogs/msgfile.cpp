#include "dialogs/msgfile.h"

#include "platform/errors.h"
#include "text/cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>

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

QByteArray messageFileBytes(const QTextDocument& document)
{
    // The raw text is the blocks' text in order, each block after the first preceded by a
    // paragraph separator; a block never holds one itself. Copying it whole is much faster
    // than asking every block for its text, and one pass turns the separators into CR LF.
    QString text;
    {
        const QString raw = document.toRawText();
        text = QString(raw.size() + raw.count(QChar::ParagraphSeparator), Qt::Uninitialized);
        QChar* out = text.data();
        for (const QChar ch : raw) {
            if (ch == QChar::ParagraphSeparator) {
                *out++ = u'\r';
                *out++ = u'\n';
            } else {
                *out++ = ch;
            }
        }
    }
    return encodeCp932(text);
}

QString messageTextFromFile(QByteArray bytes, MessageEncoding encoding)
{
    if (encoding == MessageEncoding::ShiftJis)
        return messageTextFromBytes(std::move(bytes));
    // CR and LF never occur inside a UTF-8 sequence either.
    return decodeMessageBytes(normalizeLineEnds(std::move(bytes)), encoding);
}

QByteArray messageFileBytes(const QTextDocument& document, MessageEncoding encoding)
{
    if (encoding == MessageEncoding::ShiftJis)
        return messageFileBytes(document);
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return encodeMessageText(text, encoding);
}

QByteArray readMessageFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(
            QStringLiteral("ファイル %1 を開けません: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(
            QStringLiteral("ファイル %1 を読み込めません: %2").arg(path, file.errorString()));
    file.close();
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
    return !path.isEmpty() && QFileInfo(path).isFile();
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
    const QString text = document.findBlockByNumber(index).text();
    // Every character encodes to at least one byte, so the first 4,096 characters give the
    // first 4,096 bytes whenever the whole line is that long; only then is the rest encoded.
    QByteArray bytes = encodeCp932(text.left(MaxMessageLineBytes));
    if (bytes.size() < MaxMessageLineBytes && text.size() > MaxMessageLineBytes)
        bytes = encodeCp932(text);
    bytes.truncate(MaxMessageLineBytes);
    return bytes;
}
