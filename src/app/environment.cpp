#include "app/environment.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <langinfo.h>
#include <string_view>
#include <vector>

namespace {

// The value of a command-line option of Qt's ("-display NAME" or "--display NAME"), or null.
const char* optionValue(int argc, char** argv, std::string_view name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--"))
            arg.remove_prefix(1);
        if (arg.size() == name.size() + 1 && arg[0] == '-' && arg.substr(1) == name)
            return argv[i + 1];
    }
    return nullptr;
}

// The platforms of a list ("xcb", "wayland;xcb", "xcb:option=value"), by name. An empty list is
// Qt's own choice: Wayland first where a Wayland display is named, then X11.
std::vector<std::string_view> platformNames(std::string_view platforms)
{
    if (platforms.empty())
        platforms = std::getenv("WAYLAND_DISPLAY") ? "wayland;xcb" : "xcb";
    std::vector<std::string_view> names;
    while (!platforms.empty()) {
        const auto end = platforms.find(';');
        const std::string_view one = platforms.substr(0, end);
        names.push_back(one.substr(0, one.find(':')));
        platforms = end == std::string_view::npos ? std::string_view() : platforms.substr(end + 1);
    }
    return names;
}

// Whether a Wayland platform plugin lies where Qt looks for one: the folders of
// QT_QPA_PLATFORM_PLUGIN_PATH and QT_PLUGIN_PATH, the installation's plugins and the
// executable's own folder, each with its "platforms" below.
bool waylandPluginInstalled()
{
    QStringList folders;
    if (const QString given = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !given.isEmpty())
        folders << given;
    const QString pluginPaths = qEnvironmentVariable("QT_PLUGIN_PATH");
    for (const QString& path : pluginPaths.split(QDir::listSeparator(), Qt::SkipEmptyParts))
        folders << path + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    folders << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()
            + QStringLiteral("/platforms");
    for (const QString& folder : folders) {
        if (!QDir(folder)
                 .entryList({QStringLiteral("libqwayland*.so")}, QDir::Files | QDir::Readable)
                 .isEmpty())
            return true;
    }
    return false;
}

// The answer of libxcb's xcb_connect for the display: 0 when it connects, else its error code.
// libxcb is loaded at run time, as the X11 platform plugin itself loads it, so the program
// needs no X library at build time; -1 when it cannot be loaded (Qt then speaks for itself).
int xcbConnectError(const char* display)
{
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return -1;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    int result = -1;
    if (connect && hasError && disconnect) {
        int screen = 0;
        void* connection = connect(display, &screen);
        result = hasError(connection); // also for a failed connection, which is never null
        disconnect(connection);
    }
    dlclose(xcb);
    return result;
}

} // namespace

void UseUtf8CharacterType()
{
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return;
    // Qt hands the window titles to Xlib in the locale's multibyte form for WM_NAME, the
    // title that window managers and tools such as xdotool read: in the C locale the Japanese
    // titles arrive there as Latin-1 garbage. QApplication sets the C library's locale from
    // the environment again, so the environment carries the change. LC_ALL would override it:
    // its value moves to LANG, where it still rules every other category.
    // Qt's own calls, which hold the lock under which Qt's threads read the environment (the
    // test library's watchdog among them): the C library's would race with those reads.
    if (const QByteArray all = qgetenv("LC_ALL"); !all.isEmpty()) {
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_CTYPE", "C.UTF-8");
    // A category that names a locale this system lacks fails the whole call, which then
    // changes nothing: the character type is set on its own as well.
    if (!std::setlocale(LC_ALL, ""))
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

void PreferUpdatesThroughConnection()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

namespace {

// Why no X11 window can be opened, or empty when one can (or when libxcb cannot tell).
std::string x11Problem(const char* display)
{
    if (!display || !*display)
        return "DISPLAY is not set, so there is no X display to open";
    const std::string name = display;
    switch (xcbConnectError(display)) {
    case -1:
    case 0:
        return {};
    case 5: // XCB_CONN_CLOSED_PARSE_ERR
        return "\"" + name + "\" is no X display name";
    case 6: // XCB_CONN_CLOSED_INVALID_SCREEN
        return "the X display " + name + " has no such screen";
    default:
        return "the X display " + name
            + " does not answer (no X server there, or it refused the connection)";
    }
}

// Why no Wayland window can be opened, or empty when one can: Qt's plugin, and the compositor's
// socket where WAYLAND_DISPLAY (by default wayland-0) names one in XDG_RUNTIME_DIR, or itself
// when it is a path. A socket handed over open (WAYLAND_SOCKET) is taken as it is.
std::string waylandProblem()
{
    if (!waylandPluginInstalled())
        return "Qt's Wayland platform plugin is not installed (package qt6-wayland)";
    if (std::getenv("WAYLAND_SOCKET"))
        return {};
    QString socket = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    if (!socket.startsWith(u'/')) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return "XDG_RUNTIME_DIR is not set, so no Wayland compositor can be found";
        socket = runtime + u'/' + socket;
    }
    if (QFileInfo(socket).exists())
        return {};
    return "no Wayland compositor listens at " + socket.toStdString();
}

const char* chosenDisplay(int argc, char** argv)
{
    const char* display = optionValue(argc, argv, "display");
    return display ? display : std::getenv("DISPLAY");
}

} // namespace

std::string ChooseWindowSystem(int argc, char** argv)
{
    const bool wayland = std::getenv("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (!wayland || std::getenv("QT_QPA_PLATFORM") || optionValue(argc, argv, "platform"))
        return {};
    const char* display = chosenDisplay(argc, argv);
    if (!display || !*display)
        return {};
    switch (xcbConnectError(display)) {
    case 0:
        qputenv("QT_QPA_PLATFORM", "xcb");
        return {};
    case -1: // libxcb cannot tell: Qt tries X11 and falls back itself
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
        return {};
    default:
        // Tried first, X11 would only add Qt's warnings before the fall-back.
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
        return "the X display " + std::string(display) + " does not answer";
    }
}

std::string DisplayProblem(int argc, char** argv)
{
    const char* platform = optionValue(argc, argv, "platform");
    if (!platform)
        platform = std::getenv("QT_QPA_PLATFORM");
    std::string problems;
    for (const std::string_view name : platformNames(platform ? platform : "")) {
        std::string problem;
        if (name == "xcb")
            problem = x11Problem(chosenDisplay(argc, argv));
        else if (name.starts_with("wayland"))
            problem = waylandProblem();
        // One that can open (or that reports for itself) is enough.
        if (problem.empty())
            return {};
        problems += (problems.empty() ? "cannot open a window: " : ", and ") + problem;
    }
    return problems;
}
