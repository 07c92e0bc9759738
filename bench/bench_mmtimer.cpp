// Prints how late the periodic timer's ticks come against their absolute deadlines
// (start + n x period), at periods of 10 ms and 150 ms: for a bare thread sleeping to each
// deadline (what this machine's scheduler allows at best), as the service thread sees them, and
// where TMMTimer runs its handler on the GUI thread, woken there by its timer descriptor; and
// whether lateness grows over the run.
//
//   bench_mmtimer [--seconds N] [--periods 10,150] [--qtimer]
//
// --qtimer adds a QTimer (Qt::PreciseTimer) on the GUI thread for comparison.
#include "components/mmtimer.h"
#include "platform/mmsystem.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/prctl.h>
#include <thread>
#include <vector>

namespace {

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Run {
    std::int64_t start = 0;
    std::int64_t period = 0;
    std::int64_t expected = 0; // deadlines that fell inside the run
    std::vector<std::int64_t> stamps;
    double cpuMsPerTick = -1; // CPU time of the ticking thread (or process), where measured
    const char* cpuOf = "";
};

double cpuSeconds(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void report(const char* what, const Run& run)
{
    std::vector<double> late; // milliseconds after the deadline each tick belongs to
    for (std::int64_t stamp : run.stamps) {
        const std::int64_t since = stamp - run.start;
        late.push_back(double(since % run.period) / 1e6);
    }
    if (late.empty()) {
        std::printf("  %-34s no ticks\n", what);
        return;
    }
    std::vector<double> sorted = late;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) {
        return sorted[std::min(sorted.size() - 1, std::size_t(q * double(sorted.size())))];
    };
    // Drift shows as lateness that grows: compare the last tenth of the run with the first.
    const std::size_t tenth = std::max<std::size_t>(1, late.size() / 10);
    const double first = median({late.begin(), late.begin() + std::ptrdiff_t(tenth)});
    const double last = median({late.end() - std::ptrdiff_t(tenth), late.end()});
    std::printf("  %-34s ticks %6zu/%-6lld median %6.3f ms  p99 %6.3f ms  max %7.3f ms\n", what,
                late.size(), static_cast<long long>(run.expected), at(0.5), at(0.99),
                sorted.back());
    std::printf(
        "  %-34s drift: last tick %6.3f ms late; median of last tenth minus first %+7.3f ms\n", "",
        late.back(), last - first);
    if (run.cpuMsPerTick >= 0)
        std::printf("  %-34s CPU: %.4f ms per tick (%s)\n", "", run.cpuMsPerTick, run.cpuOf);
}

// The service alone: the callback stamps the time on the service's own thread.
struct RawState {
    std::vector<std::int64_t> stamps;
    std::atomic<std::size_t> count {0};
    double firstCpu = 0, lastCpu = 0; // the service thread's CPU time at the first and last tick
};

void rawTick(std::uint32_t, std::uint32_t, std::uintptr_t user, std::uintptr_t, std::uintptr_t)
{
    auto* state = reinterpret_cast<RawState*>(user);
    const std::int64_t now = nowNs();
    const std::size_t i = state->count.load(std::memory_order_relaxed);
    if (i < state->stamps.size()) {
        state->lastCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (i == 0)
            state->firstCpu = state->lastCpu;
        state->stamps[i] = now;
        state->count.store(i + 1, std::memory_order_release);
    }
}

Run runService(int periodMs, std::int64_t durationNs)
{
    RawState state;
    state.stamps.resize(std::size_t(durationNs / (periodMs * 1000000LL)) + 16);
    Run run;
    run.period = periodMs * 1000000LL;
    timeBeginPeriod(std::uint32_t(periodMs));
    run.start = nowNs();
    const std::uint32_t id = timeSetEvent(std::uint32_t(periodMs), std::uint32_t(periodMs), rawTick,
                                          reinterpret_cast<std::uintptr_t>(&state), TIME_PERIODIC);
    run.expected = (durationNs + run.period / 2) / run.period;
    std::this_thread::sleep_for(std::chrono::nanoseconds(durationNs + run.period / 2));
    timeKillEvent(id);
    timeEndPeriod(std::uint32_t(periodMs));
    state.stamps.resize(state.count.load(std::memory_order_acquire));
    if (state.stamps.size() > 1) {
        run.cpuMsPerTick
            = (state.lastCpu - state.firstCpu) * 1000.0 / double(state.stamps.size() - 1);
        run.cpuOf = "the service thread";
    }
    run.stamps = std::move(state.stamps);
    return run;
}

// The machine's own floor: a bare thread that sleeps to each absolute deadline and stamps the
// time, with the smallest timer slack. No timer of ours can come earlier than this one.
Run runBareThread(int periodMs, std::int64_t durationNs)
{
    Run run;
    run.period = periodMs * 1000000LL;
    run.expected = durationNs / run.period;
    run.stamps.reserve(std::size_t(run.expected));
    std::thread thread([&] {
        prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
        const double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        run.start = nowNs();
        for (std::int64_t n = 1; n <= run.expected; ++n) {
            const std::int64_t deadline = run.start + n * run.period;
            const timespec at {time_t(deadline / 1000000000), long(deadline % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) { }
            run.stamps.push_back(nowNs());
        }
        run.cpuMsPerTick = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0) * 1000.0
            / double(std::max<std::int64_t>(run.expected, 1));
        run.cpuOf = "the thread: all it does is sleep and wake";
    });
    thread.join();
    return run;
}

// A timer whose ticks come on the GUI thread: `start` arms it with the tick function, `stop`
// disarms it once a tick comes past the end of the run. The stamp is taken inside the tick.
Run runOnGuiThread(int periodMs, std::int64_t durationNs, const char* cpuOf,
                   const std::function<void(const std::function<void()>&)>& start,
                   const std::function<void()>& stop)
{
    Run run;
    run.period = periodMs * 1000000LL;
    run.stamps.reserve(std::size_t(durationNs / run.period) + 16);
    QEventLoop loop;
    std::int64_t end = 0;
    const std::function<void()> tick = [&] {
        const std::int64_t now = nowNs();
        run.stamps.push_back(now);
        if (now >= end) {
            stop();
            loop.quit();
        }
    };
    run.start = nowNs();
    end = run.start + durationNs;
    run.expected = (durationNs + run.period - 1) / run.period; // up to the first one past the end
    const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    start(tick);
    loop.exec();
    run.cpuMsPerTick = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) * 1000.0
        / double(std::max<std::size_t>(run.stamps.size(), 1));
    run.cpuOf = cpuOf;
    return run;
}

Run runComponent(int periodMs, std::int64_t durationNs)
{
    TMMTimer timer;
    timer.SetEnabled(0);
    timer.SetInterval(periodMs);
    timer.SetResolution(periodMs);
    return runOnGuiThread(
        periodMs, durationNs, "the process: the GUI thread woken at the deadline, and the handler",
        [&](const std::function<void()>& tick) {
            timer.SetOnTimer([&tick](QObject*, std::int32_t) { tick(); });
            timer.SetEnabled(1);
        },
        [&] { timer.SetEnabled(0); });
}

Run runQTimer(int periodMs, std::int64_t durationNs)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(periodMs);
    return runOnGuiThread(
        periodMs, durationNs, "the process",
        [&](const std::function<void()>& tick) {
            QObject::connect(&timer, &QTimer::timeout, tick);
            timer.start();
        },
        [&] { timer.stop(); });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"seconds", "Length of each run in seconds (default 10).", "N", "10"});
    parser.addOption({"periods", "Periods in milliseconds (default 10,150).", "list", "10,150"});
    parser.addOption({"qtimer", "Also measure a QTimer on the GUI thread."});
    parser.process(app);
    const double seconds = std::max(0.1, parser.value("seconds").toDouble());
    const std::int64_t durationNs = std::int64_t(seconds * 1e9);

    std::printf("Tick lateness against absolute deadlines, %.0f s per run\n", seconds);
    std::printf("Targets: median < 0.25 ms, p99 < 1 ms, no cumulative drift (last tenth as late as "
                "the first)\n");
    for (const QString& item : parser.value("periods").split(',', Qt::SkipEmptyParts)) {
        const int period = std::max(10, item.toInt());
        std::printf("\nperiod %d ms\n", period);
        report("bare sleeping thread (the floor)", runBareThread(period, durationNs));
        report("service thread (raw callback)", runService(period, durationNs));
        report("TMMTimer handler on GUI thread", runComponent(period, durationNs));
        if (parser.isSet("qtimer"))
            report("QTimer on GUI thread (comparison)", runQTimer(period, durationNs));
        std::fflush(stdout);
    }
    return 0;
}
