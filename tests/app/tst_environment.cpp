// The character type set before the application object exists, and the display check that
// turns Qt's abort without a display into one line for the user.
#include "app/environment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// cleanup() restores exactly the variables of these two lists. A variable that a new row sets or
// unsets must be added here, or its value would carry over into the rows that follow.
const char* const LocaleVariables[] = {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"};
const char* const DisplayVariables[]
    = {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE"};

// A listening socket where a compositor's would be; -1 when none can be made.
int listenAt(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The name must leave room for the closing zero byte, which the zeroed address supplies: where
    // sun_path holds 108 bytes, as on Linux, 107 is the longest name.
    if (fd < 0 || name.size() >= qsizetype(sizeof(address.sun_path)))
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // bind creates the socket file and listen lets clients connect; nothing in these tests accepts
    // a connection.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A display number no X server of this machine listens on (its socket file is missing).
QByteArray unusedDisplay()
{
    // Tries 4242 to 4299 and returns the first free one as a display name, such as ":4242". The
    // lock file is looked at as well, since a server may hold the number without having a socket
    // file there.
    for (int number = 4242; number < 4300; ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return ":" + QByteArray::number(number);
    }
    // Empty when all the numbers are taken; the data functions then skip their test.
    return {};
}

// "NAME=VALUE" rows set NAME, "NAME" alone unsets it.
void applyEnvironment(const QStringList& settings)
{
    // The settings are applied in order, so a later one wins: "DISPLAY" followed by
    // "DISPLAY=:4242" first unsets the variable and then sets it. "DISPLAY=" sets it to an empty
    // value, which is not the same as unsetting it. The name ends at the first equals sign, so a
    // value may contain more of them.
    for (const QString& setting : settings) {
        const qsizetype equals = setting.indexOf(u'=');
        if (equals < 0)
            qunsetenv(setting.toLatin1().constData());
        else
            qputenv(setting.left(equals).toLatin1().constData(), setting.mid(equals + 1).toUtf8());
    }
}

// Calls check(argc, argv) with "pimmsg" and the arguments as the command line.
std::string withCommandLine(const QStringList& arguments, std::string (*check)(int, char**))
{
    QList<QByteArray> storage {"pimmsg"};
    for (const QString& argument : arguments)
        storage.append(argument.toUtf8());
    // The pointers are taken once storage is complete, as a later append could move or replace
    // what they point to. storage lives until check has returned, and data() gives writable text,
    // as a real argv has.
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    // argv ends with a null pointer that argc does not count: for "-platform xcb" argc is 3 and
    // argv[3] is null.
    argv.push_back(nullptr);
    return check(int(storage.size()), argv.data());
}

} // namespace

// Qt Test runs initTestCase once, then for each test its _data function and the test itself row by
// row, with cleanup after each row, and cleanupTestCase at the end. The rows change the
// environment and the locale of this very process, so their independence rests on m_saved and
// cleanup().
class TestEnvironment : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void utf8CharacterType_data();
    void utf8CharacterType();
    void displayProblem_data();
    void displayProblem();
    void chooseWindowSystem_data();
    void chooseWindowSystem();

private:
    // The values from before the first test; a null value stands for a variable that was not set,
    // an empty one for a variable set to nothing.
    QHash<QByteArray, QByteArray> m_saved;
    // A runtime folder in which a compositor's socket "wayland-0" listens.
    QTemporaryDir m_runtime;
    int m_compositor = -1;
};

void TestEnvironment::initTestCase()
{
    for (const char* name : LocaleVariables)
        m_saved.insert(name, qgetenv(name));
    for (const char* name : DisplayVariables)
        m_saved.insert(name, qgetenv(name));
    QVERIFY(m_runtime.isValid());
    // The name has to match the "wayland-0" that the rows below use. A failure here keeps the
    // tests from running, since their rows count on this listener.
    m_compositor = listenAt(m_runtime.filePath(QStringLiteral("wayland-0")));
    QVERIFY(m_compositor >= 0);
}

void TestEnvironment::cleanupTestCase()
{
    if (m_compositor >= 0)
        ::close(m_compositor);
}

// Runs after a failed row too, so one failure does not spoil the environment of the next row.
void TestEnvironment::cleanup()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (it.value().isNull())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
    // The tested function changes the locale of the whole process; this returns to the one a C
    // program starts with.
    std::setlocale(LC_ALL, "C");
}

void TestEnvironment::utf8CharacterType_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("lcCtype"); // the variable afterwards; null: unset
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QByteArray>("messages"); // the C library's LC_MESSAGES afterwards

    // Rows begin with this list, which unsets all four variables, so the locale of the user who
    // runs the tests plays no part.
    const QStringList none {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"};
    QTest::newRow("nothing set: the C locale")
        << none << QByteArray("C.UTF-8") << QByteArray() << QByteArray("C");
    QTest::newRow("LANG=C") << none + QStringList {"LANG=C"} << QByteArray("C.UTF-8")
                            << QByteArray("C") << QByteArray("C");
    // LC_ALL outranks LC_CTYPE, so it must go before LC_CTYPE can take effect. Its value is kept
    // in LANG, which ranks lowest and still decides the categories that have no variable of their
    // own.
    QTest::newRow("LC_ALL=POSIX moves to LANG, which keeps the other categories")
        << none + QStringList {"LC_ALL=POSIX"} << QByteArray("C.UTF-8") << QByteArray("POSIX")
        << QByteArray("C");
    QTest::newRow("a UTF-8 locale stays as it is")
        << none + QStringList {"LANG=C.UTF-8"} << QByteArray() << QByteArray("C.UTF-8")
        << QByteArray("C.UTF-8");
    // LANG keeps its text although no such locale can be loaded, and messages stay in the C
    // locale.
    QTest::newRow("a locale this system lacks")
        << none + QStringList {"LANG=xx_NOWHERE.UTF-8"} << QByteArray("C.UTF-8")
        << QByteArray("xx_NOWHERE.UTF-8") << QByteArray("C");
}

void TestEnvironment::utf8CharacterType()
{
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, lcCtype);
    QFETCH(QByteArray, lang);
    QFETCH(QByteArray, messages);
    applyEnvironment(environment);

    UseUtf8CharacterType();

    // Asks the C library for the character set in force, so the row fails if the variables are
    // changed but the locale is not.
    QCOMPARE(QByteArray(nl_langinfo(CODESET)), QByteArray("UTF-8"));
    QCOMPARE(qgetenv("LC_CTYPE"), lcCtype);
    QCOMPARE(qgetenv("LANG"), lang);
    QVERIFY(!qEnvironmentVariableIsSet("LC_ALL"));
    // With a null locale setlocale reports the current setting and changes nothing.
    QCOMPARE(QByteArray(std::setlocale(LC_MESSAGES, nullptr)), messages);
}

void TestEnvironment::displayProblem_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem"); // a part of the line; empty: no problem

    const QByteArray unused = unusedDisplay();
    if (unused.isEmpty())
        QSKIP("every display number tried has an X server");
    const QString display = QString::fromLatin1(unused);
    // XDG_RUNTIME_DIR is not in this list: a row that needs it gone names it itself, and session
    // sets it to the test's own folder.
    const QStringList none {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"};
    // A Wayland session: its runtime folder, where its compositor listens.
    const QStringList session {"XDG_RUNTIME_DIR=" + m_runtime.path()};

    QTest::newRow("no DISPLAY") << none << QStringList() << QStringLiteral("DISPLAY is not set");
    QTest::newRow("an empty DISPLAY")
        << none + QStringList {"DISPLAY="} << QStringList() << QStringLiteral("DISPLAY");
    // For ":4242" the expected part is "X display :4242 "; its closing space keeps a longer number
    // from matching.
    QTest::newRow("a display nobody listens on")
        << none + QStringList {"DISPLAY=" + display} << QStringList()
        << QStringLiteral("X display %1 ").arg(display);
    QTest::newRow("xcb chosen, nobody listens")
        << none + QStringList {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"} << QStringList()
        << QStringLiteral("X display %1 ").arg(display);
    QTest::newRow("a display name that is none")
        << none + QStringList {"DISPLAY=no:such:name"} << QStringList()
        << QStringLiteral("\"no:such:name\" is no X display name");
    // The malformed DISPLAY is there on purpose: if it were used instead of the argument, the line
    // would complain about that name.
    QTest::newRow("-display wins over DISPLAY")
        << none + QStringList {"DISPLAY=no:such:name"} << QStringList {"-display", display}
        << QStringLiteral("X display %1 ").arg(display);
    QTest::newRow("offscreen needs no display")
        << none + QStringList {"QT_QPA_PLATFORM=offscreen"} << QStringList() << QString();
    // DISPLAY names a dead display, so an empty result shows that the argument decided.
    QTest::newRow("-platform offscreen needs no display")
        << none + QStringList {"DISPLAY=" + display} << QStringList {"-platform", "offscreen"}
        << QString();
    QTest::newRow("a Wayland session to fall back to")
        << none + session + QStringList {"DISPLAY=" + display, "WAYLAND_DISPLAY=wayland-0"}
        << QStringList() << QString();
    // WAYLAND_DISPLAY is unset here; "wayland-0" is the name Wayland clients then use, and it is
    // the one that listens in the session's folder.
    QTest::newRow("xcb with a fallback")
        << none + session + QStringList {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb;wayland"}
        << QStringList() << QString();
    QTest::newRow("a Wayland display nobody serves, no DISPLAY")
        << none + session + QStringList {"WAYLAND_DISPLAY=wayland-9"} << QStringList()
        << QStringLiteral("no Wayland compositor listens at %1/wayland-9, and DISPLAY is not set")
               .arg(m_runtime.path());
    QTest::newRow("Wayland chosen, no runtime folder")
        << none + QStringList {"XDG_RUNTIME_DIR", "QT_QPA_PLATFORM=wayland"} << QStringList()
        << QStringLiteral("XDG_RUNTIME_DIR is not set, so no Wayland compositor can be found");
    // An absolute path names the socket by itself, so no runtime folder is needed.
    QTest::newRow("a Wayland display given as a path") << none
            + QStringList {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY=" + m_runtime.path() + "/wayland-0"}
                                                       << QStringList() << QString();
}

// In a Wayland session with no platform chosen: X11 where DISPLAY answers (none does here),
// native Wayland before X11 where it does not, nothing chosen otherwise.
void TestEnvironment::chooseWindowSystem_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("platform"); // QT_QPA_PLATFORM afterwards; null: unset
    QTest::addColumn<QString>("reason");

    const QByteArray unused = unusedDisplay();
    if (unused.isEmpty())
        QSKIP("every display number tried has an X server");
    const QString display = QString::fromLatin1(unused);
    const QStringList none {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"};

    // Qt tries the platforms of such a list from left to right, so "wayland;xcb" puts native
    // Wayland first and keeps X11 as the fallback.
    QTest::newRow("XWayland does not answer")
        << none + QStringList {"DISPLAY=" + display, "WAYLAND_DISPLAY=wayland-0"} << QStringList()
        << QByteArray("wayland;xcb")
        << QStringLiteral("the X display %1 does not answer").arg(display);
    // Without WAYLAND_DISPLAY, the session type alone is enough to count as a Wayland session.
    QTest::newRow("a Wayland session by its type")
        << none + QStringList {"DISPLAY=" + display, "XDG_SESSION_TYPE=wayland"} << QStringList()
        << QByteArray("wayland;xcb")
        << QStringLiteral("the X display %1 does not answer").arg(display);
    QTest::newRow("no DISPLAY: Qt's own choice") << none + QStringList {"WAYLAND_DISPLAY=wayland-0"}
                                                 << QStringList() << QByteArray() << QString();
    QTest::newRow("the user's platform stays") << none
            + QStringList {"DISPLAY=" + display, "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb"}
                                               << QStringList() << QByteArray("xcb") << QString();
    // The choice made on the command line leaves the variable untouched, and no reason is given.
    QTest::newRow("-platform stays")
        << none + QStringList {"DISPLAY=" + display, "WAYLAND_DISPLAY=wayland-0"}
        << QStringList {"-platform", "xcb"} << QByteArray() << QString();
    // DISPLAY is just as dead as in the first row, but neither WAYLAND_DISPLAY nor
    // XDG_SESSION_TYPE points to Wayland, so nothing is chosen.
    QTest::newRow("no Wayland session")
        << none + QStringList {"DISPLAY=" + display} << QStringList() << QByteArray() << QString();
}

void TestEnvironment::chooseWindowSystem()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, platform);
    QFETCH(QString, reason);
    applyEnvironment(environment);

    // The call has two results, the returned reason and the changed QT_QPA_PLATFORM, so it has to
    // come before the variable is read.
    QCOMPARE(QString::fromStdString(withCommandLine(arguments, ChooseWindowSystem)), reason);
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), platform);
}

void TestEnvironment::displayProblem()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    applyEnvironment(environment);

    const QString line = QString::fromStdString(withCommandLine(arguments, DisplayProblem));

    // An empty expectation demands an empty line; otherwise a part of the text is enough, but it
    // must all be on one line. On a failure the whole line is printed.
    if (problem.isEmpty()) {
        QCOMPARE(line, QString());
    } else {
        QVERIFY2(line.contains(problem), qPrintable(line));
        QVERIFY2(!line.contains(u'\n'), qPrintable(line));
    }
}

// No application object is made: the tested functions are meant to run before one exists, and on
// Unix a QCoreApplication would itself set the locale from the environment.
QTEST_APPLESS_MAIN(TestEnvironment)
#include "tst_environment.moc"
