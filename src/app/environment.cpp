#include "app/environment.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <langinfo.h>
#include <string_view>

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

// True when every platform in the list ("xcb", "xcb;wayland") is X11, so that Qt can only end
// with its abort when the display cannot be opened. An empty list is Qt's default, X11 here,
// unless a Wayland session is there to fall back to.
bool onlyX11(std::string_view platforms)
{
    if (platforms.empty())
        return !std::getenv("WAYLAND_DISPLAY");
    while (!platforms.empty()) {
        const auto end = platforms.find(';');
        std::string_view one = platforms.substr(0, end);
        one = one.substr(0, one.find(':')); // "xcb:option=value"
        if (one != "xcb")
            return false;
        platforms = end == std::string_view::npos ? std::string_view() : platforms.substr(end + 1);
    }
    return true;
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
    if (const char* all = std::getenv("LC_ALL"); all && *all) {
        setenv("LANG", all, 1);
        unsetenv("LC_ALL");
    }
    setenv("LC_CTYPE", "C.UTF-8", 1);
    // A category that names a locale this system lacks fails the whole call, which then
    // changes nothing: the character type is set on its own as well.
    if (!std::setlocale(LC_ALL, ""))
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

void PreferUpdatesThroughConnection()
{
    setenv("QT_XCB_NO_MITSHM", "1", 0);
}

std::string DisplayProblem(int argc, char** argv)
{
    const char* platform = optionValue(argc, argv, "platform");
    if (!platform)
        platform = std::getenv("QT_QPA_PLATFORM");
    if (!onlyX11(platform ? platform : ""))
        return {};
    const char* display = optionValue(argc, argv, "display");
    if (!display)
        display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "cannot open a window: DISPLAY is not set, so there is no X display to open";
    const std::string name = display;
    switch (xcbConnectError(display)) {
    case -1:
    case 0:
        return {};
    case 5: // XCB_CONN_CLOSED_PARSE_ERR
        return "cannot open a window: \"" + name + "\" is no X display name";
    case 6: // XCB_CONN_CLOSED_INVALID_SCREEN
        return "cannot open a window: the X display " + name + " has no such screen";
    default:
        return "cannot open a window: the X display " + name
            + " does not answer (no X server there, or it refused the connection)";
    }
}
