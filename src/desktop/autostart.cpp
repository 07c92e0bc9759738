#include "desktop/autostart.h"

#include "desktop/xdgpaths.h"
#include "platform/filename.h"
#include "platform/filewrite.h"
#include "platform/modulepath.h"
#include "types/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString EntryGroup = QStringLiteral("Desktop Entry");

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Folders are made as the base directory rules ask: readable by the user only.
void makeFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return;
    if (info.exists() || info.isSymLink())
        throw EFileError(
            QCoreApplication::translate(
                "Autostart", "フォルダ %1 を作成できません: 同じ名前のファイルがあります")
                .arg(path));
    const QString parent = info.path();
    if (parent != path)
        makeFolder(parent);
    if (::mkdir(EncodeFileName(path).constData(), 0700) != 0) {
        const int error = errno;
        if (error != EEXIST || !QFileInfo(path).isDir())
            throw EFileError(
                QCoreApplication::translate("Autostart", "フォルダ %1 を作成できません: %2")
                    .arg(path, systemReason(error)));
    }
}

// The escapes of a key file's string values: "\s", "\n", "\t", "\r" and "\\". Any other
// backslash is left in place for the Exec quoting to read.
QString unescapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(i + 1);
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\')
            out += u'\\';
        else {
            out += c;
            out += next;
        }
        ++i;
    }
    return out;
}

// The keys of the group "Desktop Entry", unlocalised, the first of a repeated key winning.
struct EntryKeys {
    bool found = false;
    QByteArray exec;
    QByteArray hidden;
    QByteArray gnomeEnabled;
};

EntryKeys readEntry(const QString& path)
{
    EntryKeys keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    keys.found = true;
    bool inGroup = false;
    bool haveExec = false, haveHidden = false, haveGnome = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        if (trimmed.startsWith('[')) {
            inGroup = trimmed == '[' + EntryGroup.toUtf8() + ']';
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Exec" && !haveExec) {
            keys.exec = value;
            haveExec = true;
        } else if (key == "Hidden" && !haveHidden) {
            keys.hidden = value;
            haveHidden = true;
        } else if (key == "X-GNOME-Autostart-enabled" && !haveGnome) {
            keys.gnomeEnabled = value;
            haveGnome = true;
        }
    }
    return keys;
}

// Whether a program named in an entry is this executable; a bare name is looked up in PATH,
// as the session would.
bool sameExecutable(const QString& program, const QString& executable)
{
    QString resolved = program;
    if (!QDir::isAbsolutePath(resolved))
        resolved = QStandardPaths::findExecutable(program);
    if (resolved.isEmpty())
        return false;
    if (resolved == executable)
        return true;
    const QString canonical = QFileInfo(resolved).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(executable).canonicalFilePath();
}

bool runsExecutable(const EntryKeys& keys, const QString& executable)
{
    // An entry is UTF-8 text: none can name a path with other bytes.
    if (!keys.found || HoldsRawBytes(executable))
        return false;
    const std::optional<QString> program = DesktopExecProgram(keys.exec);
    return program && sameExecutable(*program, executable);
}

} // namespace

QString AutostartEntryPath()
{
    // As the bytes the system gave: a folder named in another encoding stays that folder.
    const QString configured = DecodeFileName(qgetenv("XDG_CONFIG_HOME"));
    QString configHome = XdgConfigHome(configured, DecodeFileName(qgetenv("HOME")));
    if (configHome.isEmpty())
        configHome = XdgConfigHome(configured, QDir::homePath());
    return QDir::cleanPath(configHome) + QStringLiteral("/autostart/pimmsg.desktop");
}

QString DesktopExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    QString out;
    if (quote)
        out += u'"';
    for (const QChar c : argument) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\';
        out += c;
        // A single '%' would start a field code.
        if (c == u'%')
            out += u'%';
    }
    if (quote)
        out += u'"';
    return out;
}

QString DesktopEntryValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u' ' && i == 0)
            out += QStringLiteral("\\s"); // a leading blank would be taken for padding
        else
            out += c;
    }
    return out;
}

std::optional<QString> DesktopExecProgram(const QByteArray& execValue)
{
    const QString command = unescapeValue(QString::fromUtf8(execValue));
    qsizetype i = 0;
    while (i < command.size() && (command.at(i) == u' ' || command.at(i) == u'\t'))
        ++i;
    if (i == command.size())
        return std::nullopt;
    QString program;
    if (command.at(i) == u'"') {
        for (++i;; ++i) {
            if (i == command.size())
                return std::nullopt; // no closing quote
            const QChar c = command.at(i);
            if (c == u'"')
                break;
            if (c == u'\\' && i + 1 < command.size())
                ++i;
            program += command.at(i);
        }
    } else {
        for (; i < command.size() && command.at(i) != u' ' && command.at(i) != u'\t'; ++i)
            program += command.at(i);
    }
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return program;
}

QByteArray AutostartEntry(const QString& executable)
{
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=pimmsg\n"
                                         "Name[ja]=ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ\n"
                                         "Comment=Desktop message ticker, started at login\n"
                                         "Exec=%1\n"
                                         "Icon=pimmsg\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(DesktopEntryValue(DesktopExecArgument(executable)));
    // Desktop entries are UTF-8 whatever the program's own files are.
    return entry.toUtf8();
}

bool LoginRunEnabled()
{
    return LoginRunEnabledFor(AutostartEntryPath(), GetModuleFileName());
}

bool LoginRunEnabledFor(const QString& entryPath, const QString& executable)
{
    const EntryKeys keys = readEntry(entryPath);
    return runsExecutable(keys, executable) && keys.hidden != "true"
        && keys.gnomeEnabled != "false";
}

void SetLoginRun(bool on)
{
    SetLoginRunFor(AutostartEntryPath(), GetModuleFileName(), on);
}

void SetLoginRunFor(const QString& entryPath, const QString& executable, bool on)
{
    if (on) {
        // The entry would name another file, or none: the session could not start this one.
        if (HoldsRawBytes(executable))
            throw EFileError(
                QCoreApplication::translate("Autostart",
                                            "%1 を作成できません: 実行ファイルのパス %2 は UTF-8 "
                                            "でないため、UTF-8 のデスクトップ項目には書けません")
                    .arg(entryPath, PrintableFileName(executable)));
        makeFolder(QFileInfo(entryPath).path());
        // A link in the entry's place is replaced, never followed: whatever it names is not
        // the entry.
        WriteFileReplacing(entryPath, AutostartEntry(executable), FileWrite::Links::Replace);
        return;
    }
    // Only this program's own entry goes; one that runs another copy is not ours to remove.
    if (!runsExecutable(readEntry(entryPath), executable))
        return;
    if (::unlink(EncodeFileName(entryPath).constData()) != 0) {
        const int error = errno;
        if (error != ENOENT)
            throw EFileError(
                QCoreApplication::translate("Autostart", "ファイル %1 を削除できません: %2")
                    .arg(entryPath, systemReason(error)));
    }
}
