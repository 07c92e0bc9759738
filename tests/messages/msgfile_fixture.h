// Message files that the tests of the message file and of its dialog both make: files written
// as another program writes them, and the files a load refuses, one kind per row. Qt Core only.
#pragma once

#include "messages/msgfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace MessageFileTesting {

// Empty when the file cannot be read.
inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// As editors and scripts save: a new file beside, renamed over the old one.
inline bool replaceByRename(const QString& path, const QByteArray& bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    return writeBytes(temporary, bytes)
        && std::rename(QFile::encodeName(temporary).constData(),
                       QFile::encodeName(path).constData())
        == 0;
}

// The files that exist but cannot be read: how, and the system's reason the refusal names.
inline void addUnreadableFileRows()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("reason");
    QTest::newRow("no permission") << QStringLiteral("mode 000") << EACCES;
    QTest::newRow("read error") << QStringLiteral("read error") << EIO;
}

// Makes such a file in the folder and returns its path; empty, with the reason in none, where
// this machine cannot have one.
inline QString makeUnreadableFile(const QDir& folder, const QString& how, QString& none)
{
    if (how == QLatin1String("mode 000")) {
        if (geteuid() == 0) {
            none = QStringLiteral("root reads a file of mode 000");
            return QString();
        }
        const QString path = folder.filePath(QStringLiteral("secret.txt"));
        return writeBytes(path, "secret") && QFile::setPermissions(path, {}) ? path : QString();
    }
    // A regular file that the system refuses to read, also to root.
    const QString path = QStringLiteral("/proc/self/mem");
    if (!QFileInfo(path).isFile())
        none = QStringLiteral("no /proc/self/mem here");
    return none.isEmpty() ? path : QString();
}

// The files a load refuses: the row's kind, and the cause the refusal names.
inline void addRefusedFileRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    const QString special = QStringLiteral("通常のファイルではない");
    QTest::newRow("fifo") << "fifo" << special;
    QTest::newRow("character device") << "device" << special;
    QTest::newRow("2 GiB sparse file") << "sparse"
                                       << "2,147,483,648 バイト";
    QTest::newRow("20 MB in one line") << "one line"
                                       << "4,194,304 バイト";
    QTest::newRow("one byte over the size") << "over size"
                                            << "4,194,305 バイト";
    QTest::newRow("one line one byte too long") << "long line"
                                                << "2 行目は 262,145 バイト";
}

// Makes a refused file of that kind in the folder and returns its path (for a device, one that
// is there already); empty when it could not be made.
inline QString makeRefusedFile(const QDir& folder, const QString& kind)
{
    const QString path = folder.filePath(QStringLiteral("refused.txt"));
    if (kind == QLatin1String("fifo"))
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    if (kind == QLatin1String("device"))
        return QStringLiteral("/dev/zero");
    if (kind == QLatin1String("sparse")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(qint64(2) << 30) ? path : QString();
    }
    QByteArray bytes;
    if (kind == QLatin1String("one line"))
        bytes = QByteArray(20 * 1000 * 1000, 'x');
    else if (kind == QLatin1String("over size"))
        bytes = QByteArray("0123456789abcd\r\n").repeated(MaxMessageFileBytes / 16) + "x";
    else
        bytes = "first\r\n" + QByteArray(MaxMessageFileLineBytes + 1, 'x') + "\r\nlast";
    return writeBytes(path, bytes) ? path : QString();
}

// Texts that a save writes or refuses at the limits: the file the editor's text came from, the
// editor's text then, and part of the refusal's message (empty when the text is saved).
inline void addSaveLimitRows()
{
    QTest::addColumn<QByteArray>("file"); // the file the editor's text came from
    QTest::addColumn<QString>("text"); // the editor's text then
    QTest::addColumn<QString>("refusal"); // part of the message, or empty when saved

    const QByteArray sjisFile("old\r\n");
    const QByteArray utf8File("日本語のテキスト\n");
    const auto longest = int(MaxMessageFileLineBytes);
    QTest::newRow("line of 9,000 bytes") << sjisFile << QString(9000, u'x') << QString();
    QTest::newRow("line at the limit") << sjisFile << QString(longest, u'x') << QString();
    QTest::newRow("line one byte beyond")
        << sjisFile << u"a\n"_qs + QString(longest + 1, u'x') << u"2 行目"_qs;
    // Counted in the file's bytes, not in characters.
    QTest::newRow("double-byte characters beyond the limit")
        << sjisFile << QString(longest / 2 + 1, u'漢') << u"1 行目"_qs;
    QTest::newRow("utf-8 characters beyond the limit")
        << utf8File << QString(longest / 3 + 1, u'漢') << u"1 行目"_qs;
    QTest::newRow("utf-8 characters at the limit")
        << utf8File << QString(longest / 3, u'漢') << QString();
    QString lines;
    while (lines.size() <= MaxMessageFileBytes)
        lines += u"0123456789abcdef\n"_qs;
    QTest::newRow("file beyond the largest size") << sjisFile << lines << u"大きさ"_qs;
}

// A file of exactly the largest size whose first line is exactly the longest.
inline QByteArray fileAtTheLimits()
{
    const QByteArray longLine(MaxMessageFileLineBytes, 'y');
    QByteArray bytes = longLine + "\r\n";
    const QByteArray filler("0123456789abcd\r\n");
    while (bytes.size() + filler.size() <= MaxMessageFileBytes)
        bytes += filler;
    bytes += QByteArray(MaxMessageFileBytes - bytes.size(), 'z');
    return bytes;
}

} // namespace MessageFileTesting
