// The autostart entry behind "start at login": how the program's path is quoted in Exec, how
// an existing entry is read, writing and removing it, and folders that refuse.
#include "desktop/autostart.h"
#include "platform/filename.h"
#include "types/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder has to exist already. A failed check ends this helper only, and the calling test runs
// on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// A missing file and an empty one both give an empty array, so tests that need the difference ask
// QFileInfo::exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of the entry's Exec line, as the file holds it.
QByteArray execValue(const QByteArray& entry)
{
    // Takes the first match in whatever group it stands; mid(5) skips the five characters of
    // "Exec=". The value keeps its escapes, as DesktopExecProgram expects them.
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return line.mid(5);
    }
    return QByteArray();
}

} // namespace

class TstAutostart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();

    void entryPath_data();
    void entryPath();
    void execQuoting_data();
    void execQuoting();
    void readsEntry_data();
    void readsEntry();
    void writeAndRemove();
    void execNamesTheExecutable_data();
    void execNamesTheExecutable();
    void refusedFolders_data();
    void refusedFolders();
    void linkInTheEntrysPlace_data();
    void linkInTheEntrysPlace();

private:
    // One folder serves every test of this object, so what a test leaves in it is still there for
    // the next; init() clears only the executable and the config folder.
    QTemporaryDir m_dir;
    // The name contains a space, so its Exec value has to be quoted.
    QString m_exe;
    QString m_entry;
};

void TstAutostart::init()
{
    QVERIFY(m_dir.isValid());
    // A real executable file, so that paths compare as files do.
    m_exe = m_dir.filePath(QStringLiteral("bin/pim msg"));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("bin"))));
    QFile::remove(m_exe);
    writeFile(m_exe, "#!/bin/sh\n");
    QFile(m_exe).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_entry = m_dir.filePath(QStringLiteral("config/autostart/pimmsg.desktop"));
    // config may be left as a folder, a file or a folder without write permission. Permission
    // comes first, since a read-only folder cannot be emptied; then remove() takes a file and
    // removeRecursively() a folder, each doing nothing to the other kind.
    const QString config = m_dir.filePath(QStringLiteral("config"));
    QFile(config).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::remove(config);
    QDir(config).removeRecursively();
}

void TstAutostart::entryPath_data()
{
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QString>("expected");
    const QString home = QDir::homePath();
    QTest::newRow("set") << QByteArray("/tmp/cfg/")
                         << QStringLiteral("/tmp/cfg/autostart/pimmsg.desktop");
    // A null array tells entryPath() to unset the variable, as opposed to setting it to an empty
    // value.
    QTest::newRow("unset") << QByteArray()
                           << home + QStringLiteral("/.config/autostart/pimmsg.desktop");
    QTest::newRow("relative is ignored")
        << QByteArray("cfg") << home + QStringLiteral("/.config/autostart/pimmsg.desktop");
    // 0xE9 on its own is not valid UTF-8, so the expected path is decoded the way file names are
    // instead of being written as a literal.
    QTest::newRow("a folder named in Latin-1")
        << QByteArray("/tmp/caf\xE9") << DecodeFileName("/tmp/caf\xE9/autostart/pimmsg.desktop");
}

void TstAutostart::entryPath()
{
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
    const QString path = AutostartEntryPath();
    // Put back before the comparison, because a failed QCOMPARE returns at once and would leave
    // the changed variable to later tests.
    qputenv("XDG_CONFIG_HOME", saved);
    QCOMPARE(path, expected);
}

void TstAutostart::execQuoting_data()
{
    // Two layers of escaping meet in the value. Inside double quotes an argument gets a backslash
    // before a double quote, backtick, dollar sign or backslash; the entry's own string format
    // then doubles every backslash. So $ becomes \$ and then \\$ in the file, and a single
    // backslash becomes two and then four. The C++ literals double each of these once more.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("value"); // as the file holds it
    QTest::newRow("plain") << QStringLiteral("/usr/bin/pimmsg")
                           << QStringLiteral("/usr/bin/pimmsg");
    QTest::newRow("space") << QStringLiteral("/opt/my apps/pimmsg")
                           << QStringLiteral("\"/opt/my apps/pimmsg\"");
    QTest::newRow("dollar and backtick")
        << QStringLiteral("/x/$HOME`id`") << QStringLiteral("\"/x/\\\\$HOME\\\\`id\\\\`\"");
    QTest::newRow("backslash") << QStringLiteral("/x/a\\b") << QStringLiteral("\"/x/a\\\\\\\\b\"");
    // The single quote stays bare inside the quoted value, while each double quote of the path is
    // escaped.
    QTest::newRow("double and single quote")
        << QStringLiteral("/x/\"it's\"") << QStringLiteral("\"/x/\\\\\"it's\\\\\"\"");
    // % starts a field code in Exec and so is doubled; by itself it does not call for quotes.
    QTest::newRow("percent, no reserved character")
        << QStringLiteral("/x/100%") << QStringLiteral("/x/100%%");
    QTest::newRow("reserved characters") << QStringLiteral("/x/a;b&c|d<e>f~g*h?i#j(k)")
                                         << QStringLiteral("\"/x/a;b&c|d<e>f~g*h?i#j(k)\"");
    // A raw line break would end the Exec line, so the entry format writes it as a backslash and
    // an n.
    QTest::newRow("line break") << QStringLiteral("/x/a\nb") << QStringLiteral("\"/x/a\\nb\"");
    QTest::newRow("japanese") << QStringLiteral("/ホーム/pimmsg")
                              << QStringLiteral("/ホーム/pimmsg");
}

// The value written for a path, and the path read back from that value.
void TstAutostart::execQuoting()
{
    QFETCH(QString, program);
    QFETCH(QString, value);
    QCOMPARE(DesktopEntryValue(DesktopExecArgument(program)), value);
    // The reader must undo both layers, so the round trip fails if writer and reader disagree on
    // either.
    QCOMPARE(DesktopExecProgram(value.toUtf8()), std::optional<QString>(program));
    const QByteArray entry = AutostartEntry(program);
    QVERIFY(entry.contains("\nExec=" + value.toUtf8() + '\n'));
}

void TstAutostart::readsEntry_data()
{
    QTest::addColumn<QByteArray>("content"); // @ stands for this executable's Exec value
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("removable"); // switching off removes the file
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=pimmsg\n";
    QTest::newRow("written by the program") << QByteArray() << true << true;
    // Neither the argument after the program nor the CR before the line end may spoil the match
    // with the executable.
    QTest::newRow("with arguments and CR LF")
        << QByteArray("[Desktop Entry]\r\nExec=@ /home/u/news.txt\r\n") << true << true;
    // Off and yet removable: the entry names this executable, and ownership does not depend on
    // whether it is switched on.
    QTest::newRow("hidden") << head + "Exec=@\nHidden=true\n" << false << true;
    QTest::newRow("switched off in GNOME") << head + "Exec=@\nX-GNOME-Autostart-enabled=false\n"
                                           << false << true;
    QTest::newRow("another copy of the program") << head + "Exec=/usr/bin/pimmsg\n"
                                                 << false << false;
    // Only the Exec in [Desktop Entry] counts, even though this one names the right executable.
    QTest::newRow("Exec in another group")
        << QByteArray("[Desktop Entry]\nName=x\n[Desktop Action a]\nExec=@\n") << false << false;
    // The value cannot be parsed to a program, so the entry is treated as somebody else's and
    // stays.
    QTest::newRow("unclosed quote") << head + "Exec=\"/x/pim msg\n" << false << false;
    QTest::newRow("no Exec") << head << false << false;
}

// An entry counts as on only when it runs this executable and nothing switches it off;
// switching off removes only this program's own entry.
void TstAutostart::readsEntry()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, enabled);
    QFETCH(bool, removable);
    const QByteArray exec = DesktopEntryValue(DesktopExecArgument(m_exe)).toUtf8();
    content = content.isNull() ? AutostartEntry(m_exe) : content.replace('@', exec);
    QVERIFY(QDir().mkpath(QFileInfo(m_entry).path()));
    writeFile(m_entry, content);
    QCOMPARE(LoginRunEnabledFor(m_entry, m_exe), enabled);
    // The same file through a link to it counts as the same executable.
    const QString link = m_dir.filePath(QStringLiteral("bin/link"));
    // Left by the previous row; QFile::link fails when the name is taken.
    QFile::remove(link);
    QVERIFY(QFile::link(m_exe, link));
    QCOMPARE(LoginRunEnabledFor(m_entry, link), enabled);

    SetLoginRunFor(m_entry, m_exe, false);
    QCOMPARE(QFileInfo::exists(m_entry), !removable);
    if (!removable)
        QCOMPARE(readFile(m_entry), content);
}

// Switching on makes the folders the user alone can enter and a valid entry; switching off
// removes it; both again change nothing.
void TstAutostart::writeAndRemove()
{
    QVERIFY(!LoginRunEnabledFor(m_entry, m_exe));
    SetLoginRunFor(m_entry, m_exe, true);
    QVERIFY(LoginRunEnabledFor(m_entry, m_exe));
    QCOMPARE(readFile(m_entry), AutostartEntry(m_exe));
    // In Qt's permission bits the last two hex digits are group and others, so masking with 0x0077
    // leaves 0 only when neither has any access.
    QCOMPARE(QFileInfo(QFileInfo(m_entry).path()).permissions() & 0x0077, QFile::Permissions());
    SetLoginRunFor(m_entry, m_exe, true);
    QCOMPARE(readFile(m_entry), AutostartEntry(m_exe));

    const QString validator
        = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The validator is optional: without it this part is skipped. Its output must be empty as
    // well, so a warning that leaves the exit code 0 still fails.
    if (!validator.isEmpty()) {
        QProcess check;
        check.start(validator, {m_entry});
        QVERIFY(check.waitForFinished());
        QCOMPARE(check.readAllStandardOutput() + check.readAllStandardError(), QByteArray());
        QCOMPARE(check.exitCode(), 0);
    }

    SetLoginRunFor(m_entry, m_exe, false);
    QVERIFY(!QFileInfo::exists(m_entry));
    QVERIFY(QFileInfo(QFileInfo(m_entry).path()).isDir());
    SetLoginRunFor(m_entry, m_exe, false);
    QVERIFY(!LoginRunEnabledFor(m_entry, m_exe));
}

void TstAutostart::execNamesTheExecutable_data()
{
    QTest::addColumn<QByteArray>("folder"); // the executable's folder as the file system names it
    QTest::addColumn<bool>("written");
    QTest::newRow("plain ASCII") << QByteArray("plain") << true;
    QTest::newRow("UTF-8 Japanese") << QByteArray("ホーム") << true;
    QTest::newRow("spaces, quotes and a dollar") << QByteArray("my \"pim\" $apps") << true;
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << false;
    // 0xE3 0x81 are the first two bytes of a three-byte sequence, and the hyphen stands where the
    // third should be.
    QTest::newRow("a cut UTF-8 sequence") << QByteArray("\xe3\x81-x") << false;
}

// The entry runs the executable by the bytes of its path; a path that a desktop entry, which is
// UTF-8, cannot hold is refused with the reason and leaves no entry behind.
void TstAutostart::execNamesTheExecutable()
{
    QFETCH(QByteArray, folder);
    QFETCH(bool, written);
    // Built from bytes and created with mkdir and open, so that the file system gets exactly these
    // bytes and no conversion from QString changes them.
    const QByteArray base = QFile::encodeName(m_dir.path()) + '/' + folder;
    // EEXIST is accepted because init() does not clear these folders.
    QVERIFY(::mkdir(base.constData(), 0755) == 0 || errno == EEXIST);
    const QByteArray path = base + "/pimmsg";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0755);
    QVERIFY(fd >= 0);
    ::close(fd);
    const QString executable = DecodeFileName(path);

    QString message;
    try {
        SetLoginRunFor(m_entry, executable, true);
    } catch (const EFileError& error) {
        message = error.message();
    }
    if (written) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        const std::optional<QString> program = DesktopExecProgram(execValue(readFile(m_entry)));
        QVERIFY(program);
        // Compared as bytes, since two names that look alike as text could still be different
        // files.
        QCOMPARE(EncodeFileName(*program), path);
        QCOMPARE(::access(EncodeFileName(*program).constData(), X_OK), 0);
        QVERIFY(LoginRunEnabledFor(m_entry, executable));
    } else {
        QVERIFY2(message.contains(PrintableFileName(executable)) && message.contains("UTF-8"),
                 qPrintable(message));
        QVERIFY(!QFileInfo::exists(m_entry));
        QVERIFY(!LoginRunEnabledFor(m_entry, executable));
    }
}

void TstAutostart::refusedFolders_data()
{
    QTest::addColumn<QString>("blocked"); // what stands in the way
    QTest::newRow("autostart folder is a file") << QStringLiteral("autostart");
    QTest::newRow("config folder is a file") << QStringLiteral("config");
    QTest::newRow("entry is a folder") << QStringLiteral("entry");
    QTest::newRow("config folder not writable") << QStringLiteral("readonly");
}

// Each failure names the path in its message and leaves what was there as it was.
void TstAutostart::refusedFolders()
{
    QFETCH(QString, blocked);
    QString config = m_dir.filePath(QStringLiteral("config"));
    QString entry = m_entry;
    // The path that the message has to contain: the first thing in the way, which is not always
    // the entry itself.
    QString named;
    if (blocked == QLatin1String("autostart")) {
        QVERIFY(QDir().mkpath(config));
        writeFile(config + QStringLiteral("/autostart"), "keep");
        named = config + QStringLiteral("/autostart");
    } else if (blocked == QLatin1String("config")) {
        writeFile(config, "keep");
        named = config;
    } else if (blocked == QLatin1String("entry")) {
        // mkpath on the entry's own path puts a folder where the file should go.
        QVERIFY(QDir().mkpath(m_entry));
        named = m_entry;
    } else {
        QVERIFY(QDir().mkpath(config));
        QFile(config).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        if (::access(QFile::encodeName(config).constData(), W_OK) == 0) {
            // The superuser writes anywhere; sysfs refuses even it a new folder.
            QFile(config).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            if (!QFileInfo(QStringLiteral("/sys")).isDir())
                QSKIP("no folder here refuses to be written");
            config = QStringLiteral("/sys");
            entry = QStringLiteral("/sys/autostart/pimmsg.desktop");
        }
        named = config + QStringLiteral("/autostart");
    }

    QString message;
    try {
        SetLoginRunFor(entry, m_exe, true);
    } catch (const EFileError& error) {
        message = error.message();
    }
    QFile(config).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(message.contains(named), qPrintable(message));
    if (blocked == QLatin1String("autostart"))
        QCOMPARE(readFile(config + QStringLiteral("/autostart")), QByteArray("keep"));
    if (blocked == QLatin1String("config"))
        QCOMPARE(readFile(config), QByteArray("keep"));
    if (blocked == QLatin1String("entry"))
        QVERIFY(QFileInfo(m_entry).isDir());
    // Asking about an entry behind such an obstacle gives false and does not throw.
    QVERIFY(!LoginRunEnabledFor(entry, m_exe));
}

void TstAutostart::linkInTheEntrysPlace_data()
{
    QTest::addColumn<bool>("othersLink");
    QTest::addColumn<bool>("dangling");
    QTest::newRow("the user's own link to a file") << false << false;
    QTest::newRow("another user's link to the user's file") << true << false;
    QTest::newRow("a dangling link") << false << true;
}

// Whatever a link at the entry names is not the entry: switching on replaces the link with the
// entry and leaves the file it named (a shell's start file, say) as it was, or unmade.
void TstAutostart::linkInTheEntrysPlace()
{
    QFETCH(bool, othersLink);
    QFETCH(bool, dangling);
    // Giving a link to another owner takes root, so this row is skipped for ordinary users.
    if (othersLink && geteuid() != 0)
        QSKIP("making another user's link needs root");
    // Stands outside the config folder that init() empties, so it is removed here; the dangling
    // row depends on its absence.
    const QString target = m_dir.filePath(QStringLiteral(".bashrc"));
    QFile::remove(target);
    if (!dangling)
        writeFile(target, "export PATH\n");
    QVERIFY(QDir().mkpath(QFileInfo(m_entry).path()));
    QVERIFY(QFile::link(target, m_entry));
    // lchown changes the link itself; chown would follow it and change the target's owner.
    if (othersLink)
        QCOMPARE(lchown(QFile::encodeName(m_entry).constData(), 65534, 65534), 0);

    SetLoginRunFor(m_entry, m_exe, true);

    QVERIFY(!QFileInfo(m_entry).isSymLink());
    QCOMPARE(readFile(m_entry), AutostartEntry(m_exe));
    QVERIFY(LoginRunEnabledFor(m_entry, m_exe));
    // Writing through the link would have made the target, so its absence shows that the link was
    // replaced first.
    if (dangling)
        QVERIFY(!QFileInfo::exists(target));
    else
        QCOMPARE(readFile(target), QByteArray("export PATH\n"));
}

QTEST_GUILESS_MAIN(TstAutostart)
#include "tst_autostart.moc"
