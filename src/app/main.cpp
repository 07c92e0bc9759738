// The program entry: the application object, the three forms in their order, the event loop,
// and the forms taken down again. The program ends with status 0 once its window has opened.
//
// The window system: in a Wayland session the program prefers X11 (through XWayland) when the
// user has not chosen a platform with QT_QPA_PLATFORM and DISPLAY names a server that answers,
// because only there can a window place itself where it was and stay on top of others; run
// natively on Wayland, it says so in one line and what the window lacks there.
//
// Ending: SIGTERM, SIGINT and SIGHUP, and the session manager's request at the end of a
// session, close the main window the ordinary way, so that closing writes what it writes. If
// the display connection breaks, the window system layer exits the program at once; the
// window's placement is then still written on the way out.
//
// Measuring: with PIMMSG_EXIT_AFTER_PAINT=1 in the environment the program prints, once the
// main window has been painted for the first time, the milliseconds since the process started
// and its peak memory (VmHWM) to standard error, in the form
//     pimmsg: first paint after 84 ms, peak memory 31876 kB
// and then closes the window as the menu's exit does.
//
// Without a display it can open, the program says so in one line and exits with status 1.
//
// The event loop: Qt's own dispatcher rather than GLib's (QT_NO_GLIB=1, unless the user has set
// QT_NO_GLIB; set and empty, it keeps GLib's), since it turns the loop at each tick for less and
// everything the program waits on comes through Qt itself (the X connection, D-Bus for input
// methods and the accessibility bus, inotify, the session manager's connection). GLib's stays on a
// desktop whose platform theme may be GTK's: its dialogs are GTK windows, whose events only GLib's
// loop dispatches.

#include "app/environment.h"
#include "app/startup.h"
#include "language/interfacelanguage.h"
#include "platform/filename.h"
#include "platform/unixsignals.h"
#include "settings/inisettings.h"
#include "widgets/application.h"
#include "widgets/icon.h"
#include "widgets/placement.h"
#include "widgets/windowsystem.h"
#include "window/pimmain.h"

#include <QFile>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool inEventLoop = false;

// A desktop for which Qt picks the GTK platform theme, told as Qt finds out the desktop.
bool gtkThemeLikely()
{
    if (qEnvironmentVariable("QT_QPA_PLATFORMTHEME")
            .contains(QLatin1String("gtk"), Qt::CaseInsensitive))
        return true;
    if (qEnvironmentVariableIsSet("GNOME_DESKTOP_SESSION_ID"))
        return true;
    QByteArray desktops = qgetenv("XDG_CURRENT_DESKTOP").toUpper();
    if (desktops.isEmpty())
        desktops = qgetenv("DESKTOP_SESSION").toUpper();
    for (const QByteArray& desktop : desktops.split(':')) {
        for (const char* gtk : {"GNOME", "X-CINNAMON", "UNITY", "MATE", "XFCE", "LXDE"})
            if (desktop == gtk)
                return true;
    }
    return false;
}

// True when it chose Qt's loop itself: the choice is then taken back from the environment once
// the application's loop exists, so that a program started from here (a browser opening a
// feed's item) makes its own.
bool preferQtEventLoop()
{
    if (qEnvironmentVariableIsSet("QT_NO_GLIB") || gtkThemeLikely())
        return false;
    qputenv("QT_NO_GLIB", "1");
    return true;
}

// Milliseconds since the kernel started the process (its clock counts in 1/100 seconds).
long long millisecondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold blanks; the fields count from after it.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double started = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (long long)((double(now.tv_sec) + now.tv_nsec / 1e9 - started) * 1000.0);
}

long peakMemoryKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc have no size: read them whole rather than up to an end.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

class FirstPaintReport : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Reported after the painted window has been handed to the window system.
            QTimer::singleShot(0, this, [] {
                std::fprintf(stderr, "pimmsg: first paint after %lld ms, peak memory %ld kB\n",
                             millisecondsSinceProcessStart(), peakMemoryKilobytes());
                std::fflush(stderr);
                CloseMainWindow();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

// The window system layer ends the program with exit() when the display connection breaks.
// The window cannot be closed any more, and services that static objects hold may be gone
// already; the placement is in memory and is what closing would write, so it is written now.
void onExitFromEventLoop()
{
    if (!inEventLoop || !FormPimMain)
        return;
    inEventLoop = false;
    try {
        SaveWindowPlacement(FormPimMain);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pimmsg: %s\n", error.what());
    }
    std::fflush(nullptr);
    _exit(0);
}

// --help (or -h) and --version, unless a message file of that name exists: the first argument
// is a message file first of all. Any other argument is left alone: it may be one of the window
// system's own options (-platform, -display), and one that names no file is ignored.
bool answeredCommandLine(int argc, char** argv)
{
    if (argc < 2)
        return false;
    const QByteArray option = argv[1];
    struct stat st;
    if (::stat(option.constData(), &st) == 0)
        return false;
    if (option == "--version") {
        std::printf("pimmsg 1.00\n");
        return true;
    }
    if (option == "--help" || option == "-h") {
        // The settings file's path as its bytes, which need not be UTF-8.
        std::printf(
            "Usage: pimmsg [MESSAGE-FILE]\n"
            "A desktop message ticker: the lines of MESSAGE-FILE (Shift-JIS or UTF-8 text)\n"
            "move in a strip window. Right-click the window for its menu.\n"
            "%s\n"
            "\n"
            "  -h, --help  print this help and exit\n"
            "  --version   print the version and exit\n",
            EncodeFileName(DescribeIniLocation(CurrentIniLocation())).constData());
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (answeredCommandLine(argc, argv))
        return 0;
    UseUtf8CharacterType();
    PreferUpdatesThroughConnection();
    const bool choseQtEventLoop = preferQtEventLoop();
    const std::string notXWayland = ChooseWindowSystem(argc, argv);
    if (const std::string problem = DisplayProblem(argc, argv); !problem.empty()) {
        std::fprintf(stderr, "pimmsg: %s\n", problem.c_str());
        return 1;
    }
    TApplication app(argc, argv);
    if (choseQtEventLoop)
        qunsetenv("QT_NO_GLIB");
    if (!UseInterfaceLanguage(SystemInterfaceLanguage()))
        std::fprintf(
            stderr,
            "pimmsg: the English catalogue cannot be loaded; the interface stays Japanese\n");
    app.setWindowIcon(ProgramIcon());
    if (const QString note = NativeWaylandNote(); !note.isEmpty()) {
        std::fprintf(stderr, "pimmsg: %s%s\n",
                     notXWayland.empty() ? "" : (notXWayland + "; ").c_str(),
                     note.toLocal8Bit().constData());
        std::fflush(stderr);
    }

    // Watched from before the forms exist: a request that comes while they are being made is
    // taken up by the event loop, once there is a window to close.
    const UnixSignalWatcher signals([](int) { CloseMainWindow(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [](QSessionManager&) { CloseMainWindow(); });

    {
        // A box of the forms' creation (a start-up message file that is refused) waits, like
        // those of FormShow, until the main window is on the screen: the user sees what it is
        // about, and a close request taken meanwhile finds a window to close.
        const Application::DeferredErrorBoxes deferred;
        CreateForms();
        if (qgetenv("PIMMSG_EXIT_AFTER_PAINT") == "1")
            FormPimMain->installEventFilter(new FirstPaintReport(FormPimMain));
        std::atexit(onExitFromEventLoop);
        FormPimMain->show();
    }
    inEventLoop = true;
    app.exec();
    inEventLoop = false;

    DestroyForms();
    // Qt's Wayland client (6.4) may hang for good in its teardown, waiting for its event thread
    // that waits for the compositor. Everything of ours is written and closed by now.
    if (CurrentWindowSystem() == WindowSystem::Wayland) {
        std::fflush(nullptr);
        _exit(0);
    }
    return 0;
}
