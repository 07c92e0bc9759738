// Start-up cost of the program: the time from launching it to its first painted window, and
// its peak memory (VmHWM) at that moment.
//
//   bench_startup [PROGRAM [RUNS]]
//
// Launched runs: PROGRAM (default: the pimmsg beside this benchmark's folder) is copied into a
// fresh folder, so that it starts without an INI file as on a first start, and is run RUNS
// times (default 10) with PIMMSG_EXIT_AFTER_PAINT=1 on the display of the environment (run it
// under Xvfb). The time is taken here from just before the launch to the moment the program
// reports its first paint; the program's own figures are printed beside it.
//
// In-process phases: the same start-up inside this process (on the platform that
// QT_QPA_PLATFORM names, offscreen when there is no display), with the memory after each
// phase, to see where it goes.

#include "app/startup.h"
#include "dialogs/pimabout.h"
#include "dialogs/pimset.h"
#include "settings/inisettings.h"
#include "widgets/application.h"
#include "window/pimmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

long statusKilobytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void printPhase(const char* phase, const QElapsedTimer& clock)
{
    std::printf("  %-28s %7.1f ms   VmRSS %6ld kB   VmHWM %6ld kB\n", phase,
                double(clock.nsecsElapsed()) / 1e6, statusKilobytes("VmRSS:"),
                statusKilobytes("VmHWM:"));
}

struct LaunchResult {
    double wallMs = -1;
    QByteArray report;
};

// Runs the program once and waits for its report line on standard error.
LaunchResult launchOnce(const QString& program, const QString& folder)
{
    LaunchResult result;
    int errPipe[2];
    if (pipe(errPipe) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);

    QFile::remove(folder + QStringLiteral("/pimmsg.INI"));
    const std::string path = QFile::encodeName(program).toStdString();
    std::vector<std::string> env = {"PIMMSG_EXIT_AFTER_PAINT=1"};
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "PIMMSG_EXIT_AFTER_PAINT=", 24) != 0)
            env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};

    const QByteArray cwd = QFile::encodeName(QDir::currentPath());
    if (chdir(QFile::encodeName(folder).constData()) != 0)
        return result;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    [[maybe_unused]] const int back = chdir(cwd.constData());
    posix_spawn_file_actions_destroy(&actions);
    close(errPipe[1]);
    if (spawned != 0) {
        close(errPipe[0]);
        return result;
    }
    QByteArray output;
    char buffer[512];
    while (!output.contains("first paint")) {
        const ssize_t n = read(errPipe[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, int(n));
        if (output.contains("first paint")
            && output.indexOf('\n', output.indexOf("first paint")) > 0)
            break;
    }
    if (output.contains("first paint"))
        result.wallMs = double(clock.nsecsElapsed()) / 1e6;
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const int at = output.indexOf("first paint");
    if (at >= 0)
        result.report = output.mid(at, output.indexOf('\n', at) - at);
    else
        result.report = output.trimmed();
    return result;
}

void launchedRuns(const QString& program, int runs)
{
    std::printf("launched runs of %s (first start, no INI file):\n", qPrintable(program));
    QTemporaryDir folder;
    const QString copy = folder.path() + QStringLiteral("/pimmsg");
    if (!QFile::copy(program, copy)) {
        std::printf("  cannot copy the program\n");
        return;
    }
    QFile::setPermissions(copy, QFile::permissions(program));
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const LaunchResult run = launchOnce(copy, folder.path());
        std::printf("  run %2d: %7.1f ms   (%s)\n", i + 1, run.wallMs, run.report.constData());
        if (run.wallMs >= 0)
            times.push_back(run.wallMs);
    }
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    std::printf(
        "  launch to first paint: min %.1f ms, median %.1f ms, max %.1f ms (target < 150)\n",
        times.front(), times[times.size() / 2], times.back());
}

int inProcessPhases(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QElapsedTimer clock;
    clock.start();
    std::printf("in-process phases:\n");
    printPhase("before the application", clock);
    TApplication app(argc, argv);
    printPhase("application object", clock);
    QFile::remove(IniFileName());
    // The order of CreateForms, one form at a time.
    FormPimMain = new TFormPimMain;
    printPhase("FormPimMain created", clock);
    FormPimSet = new TFormPimSet(FormPimMain);
    ConnectForms(*FormPimMain, *FormPimSet);
    printPhase("FormPimSet created", clock);
    AboutBox = new TAboutBox(FormPimMain);
    printPhase("AboutBox created", clock);
    bool painted = false;
    struct PaintSpy : QObject {
        bool* painted;
        explicit PaintSpy(bool* flag) : painted(flag) { }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                *painted = true;
            return false;
        }
    } spy(&painted);
    FormPimMain->installEventFilter(&spy);
    FormPimMain->show();
    printPhase("shown (FormShow ran)", clock);
    while (!painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    printPhase("first paint", clock);
    FormPimMain->removeEventFilter(&spy);
    FormPimMain->close();
    DestroyForms();
    QFile::remove(IniFileName());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QString program;
    int runs = 10;
    if (argc > 1)
        program = QString::fromLocal8Bit(argv[1]);
    if (argc > 2)
        runs = std::max(1, std::atoi(argv[2]));
    if (program.isEmpty()) {
        const QString self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteDir().path();
        program = self + QStringLiteral("/../pimmsg");
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && QFileInfo(program).isExecutable())
        launchedRuns(QFileInfo(program).canonicalFilePath(), runs);
    else
        std::printf("launched runs skipped: needs DISPLAY (Xvfb) and the program (%s)\n",
                    qPrintable(program));
    std::fflush(stdout);
    int appArgc = 1;
    return inProcessPhases(appArgc, argv);
}
