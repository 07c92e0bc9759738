// The character type set before the application object exists, and the display check that
// turns Qt's abort without a display into one line for the user.
#include "app/environment.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <clocale>
#include <cstdlib>
#include <langinfo.h>

namespace {

const char* const LocaleVariables[] = {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"};
const char* const DisplayVariables[] = {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"};

// A display number no X server of this machine listens on (its socket file is missing).
QByteArray unusedDisplay()
{
    for (int number = 4242; number < 4300; ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return ":" + QByteArray::number(number);
    }
    return {};
}

// "NAME=VALUE" rows set NAME, "NAME" alone unsets it.
void applyEnvironment(const QStringList& settings)
{
    for (const QString& setting : settings) {
        const qsizetype equals = setting.indexOf(u'=');
        if (equals < 0)
            qunsetenv(setting.toLatin1().constData());
        else
            qputenv(setting.left(equals).toLatin1().constData(), setting.mid(equals + 1).toUtf8());
    }
}

} // namespace

class TestEnvironment : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void utf8CharacterType_data();
    void utf8CharacterType();
    void displayProblem_data();
    void displayProblem();

private:
    QHash<QByteArray, QByteArray> m_saved;
};

void TestEnvironment::initTestCase()
{
    for (const char* name : LocaleVariables)
        m_saved.insert(name, qgetenv(name));
    for (const char* name : DisplayVariables)
        m_saved.insert(name, qgetenv(name));
}

void TestEnvironment::cleanup()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (it.value().isNull())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
    std::setlocale(LC_ALL, "C");
}

void TestEnvironment::utf8CharacterType_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("lcCtype"); // the variable afterwards; null: unset
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QByteArray>("messages"); // the C library's LC_MESSAGES afterwards

    const QStringList none {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"};
    QTest::newRow("nothing set: the C locale")
        << none << QByteArray("C.UTF-8") << QByteArray() << QByteArray("C");
    QTest::newRow("LANG=C") << none + QStringList {"LANG=C"} << QByteArray("C.UTF-8")
                            << QByteArray("C") << QByteArray("C");
    QTest::newRow("LC_ALL=POSIX moves to LANG, which keeps the other categories")
        << none + QStringList {"LC_ALL=POSIX"} << QByteArray("C.UTF-8") << QByteArray("POSIX")
        << QByteArray("C");
    QTest::newRow("a UTF-8 locale stays as it is")
        << none + QStringList {"LANG=C.UTF-8"} << QByteArray() << QByteArray("C.UTF-8")
        << QByteArray("C.UTF-8");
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

    QCOMPARE(QByteArray(nl_langinfo(CODESET)), QByteArray("UTF-8"));
    QCOMPARE(qgetenv("LC_CTYPE"), lcCtype);
    QCOMPARE(qgetenv("LANG"), lang);
    QVERIFY(!qEnvironmentVariableIsSet("LC_ALL"));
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
    const QStringList none {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"};

    QTest::newRow("no DISPLAY") << none << QStringList() << QStringLiteral("DISPLAY is not set");
    QTest::newRow("an empty DISPLAY")
        << none + QStringList {"DISPLAY="} << QStringList() << QStringLiteral("DISPLAY");
    QTest::newRow("a display nobody listens on")
        << none + QStringList {"DISPLAY=" + display} << QStringList()
        << QStringLiteral("X display %1 ").arg(display);
    QTest::newRow("xcb chosen, nobody listens")
        << none + QStringList {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"} << QStringList()
        << QStringLiteral("X display %1 ").arg(display);
    QTest::newRow("a display name that is none")
        << none + QStringList {"DISPLAY=no:such:name"} << QStringList()
        << QStringLiteral("\"no:such:name\" is no X display name");
    QTest::newRow("-display wins over DISPLAY")
        << none + QStringList {"DISPLAY=no:such:name"} << QStringList {"-display", display}
        << QStringLiteral("X display %1 ").arg(display);
    QTest::newRow("offscreen needs no display")
        << none + QStringList {"QT_QPA_PLATFORM=offscreen"} << QStringList() << QString();
    QTest::newRow("-platform offscreen needs no display")
        << none + QStringList {"DISPLAY=" + display} << QStringList {"-platform", "offscreen"}
        << QString();
    QTest::newRow("a Wayland session to fall back to")
        << none + QStringList {"DISPLAY=" + display, "WAYLAND_DISPLAY=wayland-0"} << QStringList()
        << QString();
    QTest::newRow("xcb with a fallback")
        << none + QStringList {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb;wayland"} << QStringList()
        << QString();
}

void TestEnvironment::displayProblem()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    applyEnvironment(environment);
    QList<QByteArray> storage {"pimmsg"};
    for (const QString& argument : arguments)
        storage.append(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const QString line = QString::fromStdString(DisplayProblem(int(storage.size()), argv.data()));

    if (problem.isEmpty()) {
        QCOMPARE(line, QString());
    } else {
        QVERIFY2(line.contains(problem), qPrintable(line));
        QVERIFY2(!line.contains(u'\n'), qPrintable(line));
    }
}

QTEST_APPLESS_MAIN(TestEnvironment)
#include "tst_environment.moc"
