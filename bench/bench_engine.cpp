// The cost and the pace of the moving display. For every mode, a 40-byte and a 4,096-byte
// line, and a 10 ms and a 150 ms period, it runs the real main window with the real scroll
// timer and prints the CPU time per tick (paint included; the X server's share beside it when
// an Xvfb for $DISPLAY is found), next to a floor: a bare widget that only moves one cached
// label by the same step. Mode 7 moves nothing: its row is what the scroll timer's ticks
// cost alone. A window minimised while it runs is set beside it: the ticks that came (none
// may), the paints and flushes, and the cost per tick of the catch-up once it is seen again. Then
// it measures the real speed of mode 0 over a period against the nominal step / period.
// Beside the file case it sets the same line shown as a feed's headline, through the message
// list the program builds at start-up, for the modes of --feed-modes.
//
//   bench_engine [--ticks N] [--rounds R] [--seconds S] [--speed-only] [--feeds-only]
//                [--modes 7,0,1,...] [--feed-modes 0,2] [--periods 10,150]
//
// --ticks: ticks measured per run at a 10 ms period, runs of the same length in time at longer
// ones (default 200); --rounds: runs of each kind, whose median is shown (default 5);
// --seconds: length of the speed run (default 60). Run it under Xvfb for figures that
// include the X server.

#include "app/environment.h"
#include "components/hslabel.h"
#include "components/mmtimer.h"
#include "dialogs/pimset.h"
#include "feeds/headlines.h"
#include "messages/documentmessagelist.h"
#include "messages/msgfile.h"
#include "settings/inisettings.h"
#include "text/cp932.h"
#include "text/sjis.h"
#include "types/font.h"
#include "widgets/application.h"
#include "widgets/panel.h"
#include "widgets/sightwatch.h"
#include "window/pimmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <memory>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>

namespace {

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The X server's CPU time, when $DISPLAY is served by an Xvfb of this machine.
class XServerClock {
public:
    XServerClock()
    {
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty())
            return;
        const QString number = QString::fromLocal8Bit(display).section(u'.', 0, 0);
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool isPid = false;
            entry.toInt(&isPid);
            if (!isPid)
                continue;
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> args = cmdline.readAll().split('\0');
            if (args.isEmpty() || !args.first().endsWith("Xvfb"))
                continue;
            for (const QByteArray& arg : args) {
                if (QString::fromLocal8Bit(arg) == number) {
                    m_pid = entry;
                    return;
                }
            }
        }
    }

    bool found() const { return !m_pid.isEmpty(); }

    // Time on a CPU, in nanoseconds: the first field of schedstat.
    std::optional<double> seconds() const
    {
        if (m_pid.isEmpty())
            return std::nullopt;
        QFile stat(QStringLiteral("/proc/%1/schedstat").arg(m_pid));
        if (!stat.open(QIODevice::ReadOnly))
            return std::nullopt;
        bool ok = false;
        const double ns = stat.readAll().split(' ').value(0).toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return ns * 1e-9;
    }

private:
    QString m_pid;
};

struct Cost {
    double perTickMs = 0; // this process
    std::optional<double> xPerTickMs; // the X server
};

void settle()
{
    for (int n = 0; n < 5; ++n)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits, for at most two seconds, until the window system has told whether the window is in
// sight as asked: a window manager minimises and restores a window some time after the request.
void settleSight(bool seen)
{
    QElapsedTimer waited;
    waited.start();
    while (FormPimMain->Sight->Seen() != seen && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
}

// The tick counter of the run being measured; the tick that reaches the target ends it.
struct TickCount {
    int count = 0;
    int target = 0;
    QEventLoop* loop = nullptr;
    void tick()
    {
        if (++count >= target && loop)
            loop->quit();
    }
};
TickCount g_ticks;

// Runs the event loop until the given number of ticks came.
Cost measure(const XServerClock& xclock, int ticks, const std::function<void()>& start,
             const std::function<void()>& stop)
{
    QEventLoop loop;
    g_ticks = TickCount {0, ticks, &loop};
    const auto x0 = xclock.seconds();
    const double cpu0 = processCpuSeconds();
    start();
    loop.exec();
    stop();
    const double cpu1 = processCpuSeconds();
    const auto x1 = xclock.seconds();
    g_ticks.loop = nullptr;
    Cost cost;
    cost.perTickMs = (cpu1 - cpu0) * 1000.0 / g_ticks.count;
    if (x0 && x1)
        cost.xPerTickMs = (*x1 - *x0) * 1000.0 / g_ticks.count;
    return cost;
}

double total(const Cost& cost)
{
    return cost.perTickMs + cost.xPerTickMs.value_or(0);
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

// Each figure's median on its own; the X server's share only where every run had one.
Cost medianCost(const QList<Cost>& costs)
{
    QList<double> own, x;
    for (const Cost& cost : costs) {
        own << cost.perTickMs;
        if (cost.xPerTickMs)
            x << *cost.xPerTickMs;
    }
    Cost result;
    result.perTickMs = median(own);
    if (!x.isEmpty() && x.size() == costs.size())
        result.xPerTickMs = median(x);
    return result;
}

// The median of the rounds' own ratios: each run is set against the one of its round.
double medianRatio(const QList<Cost>& costs, const QList<Cost>& references)
{
    QList<double> ratios;
    for (qsizetype n = 0; n < std::min(costs.size(), references.size()); ++n) {
        if (total(references.at(n)) > 0)
            ratios << total(costs.at(n)) / total(references.at(n));
    }
    return median(ratios);
}

// Runs of equal length in time: the given count at a 10 ms period, fewer at longer ones.
int ticksFor(int ticks, int period)
{
    return std::max(30, ticks * 10 / std::max(period, 10));
}

// The floor: a window of the same size whose only work per tick is to move one label that
// shows a pre-rendered picture of the line.
Cost measureFloor(const XServerClock& xclock, QSize size, const QFont& font, const QByteArray& line,
                  int period, int step, int ticks)
{
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.resize(size);
    QLabel* label = new QLabel(&window);
    const QString text = decodeCp932(line.left(200));
    QPixmap picture(QFontMetrics(font).horizontalAdvance(text) + 2, QFontMetrics(font).height());
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setFont(font);
        painter.drawText(picture.rect(), Qt::AlignLeft | Qt::AlignTop, text);
    }
    label->setPixmap(picture);
    label->resize(picture.size());
    label->move(2, 2);
    window.show();
    settle();

    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(period);
    QObject::connect(&timer, &QTimer::timeout, label, [&] {
        g_ticks.tick();
        int x = label->x() - step;
        if (x + label->width() < 2)
            x = size.width();
        label->move(x, label->y());
    });
    return measure(
        xclock, ticks, [&] { timer.start(); }, [&] { timer.stop(); });
}

QByteArray lineOf(int bytes)
{
    // Mixed text: half-width letters and double-byte characters, cut at a character boundary
    // and padded with a letter to the exact length.
    const QByteArray pattern = "Pimmsg " + sjis("メッセージの表示 ") + "scrolls ";
    QByteArray line;
    while (line.size() < bytes)
        line += pattern;
    line.truncate(bytes);
    int pos = 1;
    while (pos <= line.size()) {
        const CharAtResult c = CharAt(line, pos);
        if (pos + c.length - 1 > bytes)
            break;
        pos += c.length;
    }
    line.truncate(pos - 1);
    while (line.size() < bytes)
        line += 'x';
    return line;
}

void setMessages(const QByteArray& bytes)
{
    FormPimSet->MemoMsg->setPlainText(messageTextFromBytes(bytes));
}

// For a character mode, drive the engine directly to the middle of the line, so that the
// measured ticks carry a long caption, as they do for most of a long line's showing.
void advanceToMiddle()
{
    if (FormPimMain->Engine.ScrMode == 0 || FormPimMain->Engine.ScrMode == 3)
        return;
    const int half = FormPimMain->Engine.ChrCount / 2;
    for (int n = 0; n < 10'000'000 && FormPimMain->Engine.ChrShown < half; ++n)
        FormPimMain->MMTimerScrMsgTimer(nullptr, 0);
}

// A run of one mode on one line at one period, from a fresh start (the middle of the line in
// the character modes).
void prepareRun(int mode, const QByteArray& line, int period)
{
    WriteSCRINTTIM(period);
    setMessages(line);
    FormPimMain->Engine.ScrMode = mode;
    FormPimMain->Engine.RandomMode = false;
    FormPimMain->SpeedBtnResetClick(nullptr);
    advanceToMiddle();
    settle();
}

const char* verdict(bool ok)
{
    return ok ? "ok" : "MISSED";
}

// Counts what the window paints and flushes: a flush follows only an update request of the
// window, and every paint is a paint event of one of its widgets.
class PaintTally : public QObject {
public:
    int paints = 0;
    int updateRequests = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != FormPimMain && !FormPimMain->isAncestorOf(widget))
            return false;
        if (event->type() == QEvent::Paint)
            ++paints;
        else if (event->type() == QEvent::UpdateRequest)
            ++updateRequests;
        return false;
    }
};

// A window minimised while its display runs, every mode: no timer may wake it (no tick comes,
// nothing paints or flushes), and the CPU it takes meanwhile is shown per second. Shown again,
// it runs the ticks that fell due at once; their cost per tick (the one paint and the settling
// included) is shown beside the timer-only mode 7 with the window shown, in the same rounds.
struct Unseen {
    double cpuMsPerSecond = 0;
    int ticks = 0; // ticks that came while minimised
    int caughtUp = 0;
    double catchUpMsPerTick = 0;
};

Unseen measureUnseen(int mode, const QByteArray& line, int period, int runTicks,
                     const std::function<void()>& start, const std::function<void()>& stop,
                     PaintTally& tally)
{
    prepareRun(mode, line, period);
    start();
    FormPimMain->showMinimized();
    settleSight(false);
    g_ticks = TickCount {0, std::numeric_limits<int>::max(), nullptr};
    qApp->installEventFilter(&tally);
    const int waitMs = runTicks * period;
    QEventLoop loop;
    QTimer::singleShot(waitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    const double cpu0 = processCpuSeconds();
    loop.exec();
    const double cpu1 = processCpuSeconds();
    qApp->removeEventFilter(&tally);
    Unseen unseen;
    unseen.cpuMsPerSecond = (cpu1 - cpu0) * 1000.0 / (waitMs / 1000.0);
    unseen.ticks = g_ticks.count;
    FormPimMain->showNormal();
    settleSight(true);
    const double cpu2 = processCpuSeconds();
    unseen.caughtUp = g_ticks.count - unseen.ticks;
    unseen.catchUpMsPerTick = (cpu2 - cpu1) * 1000.0 / std::max(unseen.caughtUp, 1);
    stop();
    return unseen;
}

bool measureMinimised(const XServerClock& xclock, const QList<int>& modes,
                      const QList<int>& lengths, int period, int ticks, int rounds,
                      const std::function<void()>& start, const std::function<void()>& stop)
{
    const int runTicks = ticksFor(ticks, period);
    std::printf("\nMinimised for %d periods of %d ms while running, median of %d rounds: CPU per"
                " second and the\nticks that came meanwhile; shown again, the ticks caught up and"
                " their cost per tick,\nagainst the timer-only mode 7 shown, in the same round\n",
                runTicks, period, rounds);
    std::printf("%-6s %-6s %10s %7s %9s %10s %10s %7s %7s %8s\n", "bytes", "mode", "ms/s", "ticks",
                "caught up", "ms/tick", "timer", "paints", "flushes", "target");
    bool allOk = true;
    for (int bytes : lengths) {
        const QByteArray line = lineOf(bytes);
        QList<Cost> timerOnly;
        QMap<int, QList<double>> perSecond, catchUp;
        QMap<int, int> came, caught, paints, flushes;
        for (int round = 0; round < rounds; ++round) {
            prepareRun(7, line, period);
            timerOnly << measure(xclock, runTicks, start, stop);
            for (int mode : modes) {
                if (mode < 0 || mode > 4)
                    continue;
                PaintTally tally;
                const Unseen unseen
                    = measureUnseen(mode, line, period, runTicks, start, stop, tally);
                perSecond[mode] << unseen.cpuMsPerSecond;
                catchUp[mode] << unseen.catchUpMsPerTick;
                came[mode] += unseen.ticks;
                caught[mode] += unseen.caughtUp;
                paints[mode] += tally.paints;
                flushes[mode] += tally.updateRequests;
            }
        }
        const Cost timer = medianCost(timerOnly);
        for (auto it = perSecond.cbegin(); it != perSecond.cend(); ++it) {
            const int mode = it.key();
            const bool ok
                = came.value(mode) == 0 && paints.value(mode) == 0 && flushes.value(mode) == 0;
            allOk = allOk && ok;
            std::printf("%-6d %-6d %10.3f %7d %9d %10.4f %10.3f %7d %7d %8s %s\n", bytes, mode,
                        median(it.value()), came.value(mode), caught.value(mode) / rounds,
                        median(catchUp.value(mode)), timer.perTickMs, paints.value(mode),
                        flushes.value(mode), "0 ticks", verdict(ok));
            std::fflush(stdout);
        }
    }
    return allOk;
}

struct Spread {
    double low = 0;
    double high = 0;
};

double medianTotal(const QList<Cost>& costs)
{
    QList<double> totals;
    for (const Cost& cost : costs)
        totals << total(cost);
    return median(totals);
}

Spread spreadOf(const QList<Cost>& costs)
{
    Spread spread {std::numeric_limits<double>::max(), 0};
    for (const Cost& cost : costs) {
        spread.low = std::min(spread.low, total(cost));
        spread.high = std::max(spread.high, total(cost));
    }
    return costs.isEmpty() ? Spread {} : spread;
}

// The runs of one line: each round runs both sources for a mode back to back, in turn first,
// so that a slow spell weighs on both. Gives the file's runs and the feeds' runs by mode.
struct SourceCosts {
    QMap<int, QList<Cost>> files, feeds;
};

SourceCosts measureSources(const XServerClock& xclock, SourcedMessageList& list,
                           const QList<int>& modes, const QByteArray& line, int period,
                           int runTicks, int rounds, const std::function<void()>& start,
                           const std::function<void()>& stop)
{
    SourceCosts costs;
    for (int round = 0; round < rounds; ++round) {
        for (int mode : modes) {
            for (int side = 0; side < 2; ++side) {
                const bool fromFeeds = (side + round) % 2 == 1;
                list.setSource(fromFeeds ? MessageSource::Feeds : MessageSource::File);
                prepareRun(mode, line, period);
                (fromFeeds ? costs.feeds : costs.files)[mode]
                    << measure(xclock, runTicks, start, stop);
            }
        }
    }
    return costs;
}

// Within noise: the feeds' median costs no more than the file's dearest run (a cheaper one is
// no fault).
bool printSources(int period, int bytes, int mode, const QList<Cost>& files,
                  const QList<Cost>& feeds)
{
    const Spread fileRange = spreadOf(files);
    const Spread feedRange = spreadOf(feeds);
    const double feedMedian = medianTotal(feeds);
    const bool ok = feedMedian <= fileRange.high;
    std::printf("%-6d %-6d %-6d %10.3f %7.3f-%-7.3f %10.3f %7.3f-%-7.3f %10.2f %10s %s\n", period,
                bytes, mode, medianTotal(files), fileRange.low, fileRange.high, feedMedian,
                feedRange.low, feedRange.high, medianRatio(feeds, files), "<=file hi", verdict(ok));
    std::fflush(stdout);
    return ok;
}

// One line shown by the message list the program builds at start-up, once as the message
// file's line (MSGSRC 0) and once as the only headline of a feed (MSGSRC 1) with the same text,
// so that the pixels are the same and only where the line comes from differs.
bool measureFeeds(const XServerClock& xclock, const QList<int>& modes, const QList<int>& lengths,
                  const QList<int>& periods, int ticks, int rounds,
                  const std::function<void()>& start, const std::function<void()>& stop)
{
    QTextDocument* const document = FormPimSet->MemoMsg->document();
    auto owned
        = std::make_unique<SourcedMessageList>(std::make_unique<DocumentMessageList>(document));
    SourcedMessageList& list = *owned;
    FormPimMain->SetMessageList(std::move(owned));
    std::printf("\nThe same line from the message file and as a feed's headline, CPU time per tick"
                " (the X server's\nshare included), median of %d rounds, file and feeds run"
                " alternately, with the range of the runs\n",
                rounds);
    std::printf("%-6s %-6s %-6s %10s %15s %10s %15s %10s %10s\n", "period", "bytes", "mode", "file",
                "file range", "feeds", "feeds range", "feeds/file", "target");
    bool allOk = true;
    for (int period : periods) {
        for (int bytes : lengths) {
            // The bench's line may end in a lone lead byte, which a headline cannot hold: both
            // sides show the bytes the headline gives, so that they draw the same.
            list.setHeadlines(
                {{decodeCp932(lineOf(bytes)), QStringLiteral("https://example.org/item")}});
            list.setSource(MessageSource::Feeds);
            const QByteArray line = list.MessageLine(0);
            const SourceCosts costs = measureSources(xclock, list, modes, line, period,
                                                     ticksFor(ticks, period), rounds, start, stop);
            for (int mode : modes)
                allOk = printSources(period, bytes, mode, costs.files.value(mode),
                                     costs.feeds.value(mode))
                    && allOk;
        }
    }
    FormPimMain->SetMessageList(std::make_unique<DocumentMessageList>(document));
    return allOk;
}

QList<int> numbersOf(const QString& list)
{
    QList<int> numbers;
    for (const QString& number : list.split(u','))
        numbers << number.toInt();
    return numbers;
}

} // namespace

int main(int argc, char** argv)
{
    // The program's own way of sending window updates, for the floor as well.
    PreferUpdatesThroughConnection();
    TApplication app(argc, argv);
    int ticks = 200;
    int rounds = 5;
    int speedSeconds = 60;
    bool speedOnly = false;
    bool feedsOnly = false;
    QList<int> modes {7, 0, 1, 2, 3, 4};
    QList<int> feedModes {0, 2};
    QList<int> periods {10, 150};
    const QStringList args = app.arguments();
    for (int n = 1; n < args.size(); ++n) {
        if (args.at(n) == QStringLiteral("--ticks") && n + 1 < args.size())
            ticks = std::max(10, args.at(++n).toInt());
        else if (args.at(n) == QStringLiteral("--rounds") && n + 1 < args.size())
            rounds = std::max(1, args.at(++n).toInt());
        else if (args.at(n) == QStringLiteral("--seconds") && n + 1 < args.size())
            speedSeconds = std::max(1, args.at(++n).toInt());
        else if (args.at(n) == QStringLiteral("--speed-only"))
            speedOnly = true;
        else if (args.at(n) == QStringLiteral("--feeds-only"))
            feedsOnly = true;
        else if (args.at(n) == QStringLiteral("--feed-modes") && n + 1 < args.size())
            feedModes = numbersOf(args.at(++n));
        else if (args.at(n) == QStringLiteral("--modes") && n + 1 < args.size()) {
            modes.clear();
            for (const QString& m : args.at(++n).split(u','))
                modes << m.toInt();
        } else if (args.at(n) == QStringLiteral("--periods") && n + 1 < args.size()) {
            periods.clear();
            for (const QString& p : args.at(++n).split(u','))
                periods << std::max(1, p.toInt());
        }
    }

    QFile::remove(IniFileName());
    const int step = 8;
    WriteSCRINTDOT(step);
    WriteSCRLDELAY(0);
    WriteATRUN(0);
    FormPimMain = new TFormPimMain;
    FormPimSet = new TFormPimSet;
    FormPimMain->SetMessageList(
        std::make_unique<DocumentMessageList>(FormPimSet->MemoMsg->document()));
    FormPimMain->show();
    settle();
    FormPimMain->SpeedBtnResetClick(nullptr);

    const XServerClock xclock;
    FormPimMain->MMTimerScrMsg->SetOnTimer([](QObject* sender, std::int32_t tickCount) {
        g_ticks.tick();
        FormPimMain->MMTimerScrMsgTimer(sender, tickCount);
    });
    auto start = [] {
        FormPimMain->SpeedBtnStartStopClic(nullptr);
    };
    auto stop = [] {
        FormPimMain->SpeedBtnStartStopClic(nullptr);
    };

    const QList<int> lengths {40, 4096};
    std::printf("platform %s, X server CPU %s, window %dx%d, message panel %dx%d, step %d px\n",
                qPrintable(QGuiApplication::platformName()), xclock.found() ? "measured" : "n/a",
                FormPimMain->width(), FormPimMain->height(), FormPimMain->PanelMsg->width(),
                FormPimMain->PanelMsg->height(), step);

    bool allOk = true;
    if (!speedOnly && !feedsOnly) {
        std::printf("\nCPU time per tick: the median of %d rounds, each round the floor and then"
                    " every mode,\n%d ticks per run at 10 ms and as many seconds at longer periods"
                    " (character modes\nmeasured from the middle of the line)\n",
                    rounds, ticks);
        std::printf("%-6s %-6s %-6s %10s %10s %10s %10s %8s %8s\n", "period", "bytes", "mode",
                    "ms/tick", "X ms/tick", "floor", "X floor", "x floor", "target");
        for (int period : periods) {
            const int runTicks = ticksFor(ticks, period);
            for (int bytes : lengths) {
                const QByteArray line = lineOf(bytes);
                // Rounds interleave the floor with the modes, so that a slow spell of the
                // machine weighs on both sides alike.
                QList<Cost> floors;
                QMap<int, QList<Cost>> costs;
                for (int round = 0; round < rounds; ++round) {
                    floors << measureFloor(xclock, FormPimMain->size(),
                                           FormPimMain->LabelMsgStr->Font().toQFont(), line, period,
                                           step, runTicks);
                    FormPimMain->activateWindow();
                    settle();
                    for (int mode : modes) {
                        prepareRun(mode, line, period);
                        costs[mode] << measure(xclock, runTicks, start, stop);
                    }
                }
                const Cost floor = medianCost(floors);
                for (int mode : modes) {
                    const Cost cost = medianCost(costs.value(mode));
                    const double ratio = medianRatio(costs.value(mode), floors);
                    const bool timerOnly = mode < 0 || mode > 4;
                    const bool ok = timerOnly || ratio <= 1.0;
                    allOk = allOk && ok;
                    std::printf(
                        "%-6d %-6d %-6d %10.3f %10s %10.3f %10s %8.2f %5s %s\n", period, bytes,
                        mode, cost.perTickMs,
                        cost.xPerTickMs ? qPrintable(QString::number(*cost.xPerTickMs, 'f', 3))
                                        : "n/a",
                        floor.perTickMs,
                        floor.xPerTickMs ? qPrintable(QString::number(*floor.xPerTickMs, 'f', 3))
                                         : "n/a",
                        ratio, timerOnly ? "-" : "<=1.0", timerOnly ? "timer only" : verdict(ok));
                    std::fflush(stdout);
                }
            }
        }

        allOk
            = measureMinimised(xclock, modes, lengths, periods.first(), ticks, rounds, start, stop)
            && allOk;

        std::printf("\n4,096-byte line against a 40-byte one, %d ms period, median of %d rounds\n",
                    periods.first(), rounds);
        std::printf("%-6s %10s %10s %8s %8s\n", "mode", "40 B", "4096 B", "ratio", "target");
        for (int mode : modes) {
            if (mode < 0 || mode > 4)
                continue;
            QList<Cost> perLength[2];
            for (int round = 0; round < rounds; ++round) {
                for (int n = 0; n < 2; ++n) {
                    prepareRun(mode, lineOf(lengths.at(n)), periods.first());
                    perLength[n] << measure(xclock, ticksFor(ticks, periods.first()), start, stop);
                }
            }
            const double ratio = medianRatio(perLength[1], perLength[0]);
            const bool ok = ratio <= 1.5;
            allOk = allOk && ok;
            std::printf("%-6d %10.3f %10.3f %8.2f %5s %s\n", mode, total(medianCost(perLength[0])),
                        total(medianCost(perLength[1])), ratio, "<=1.5", verdict(ok));
            std::fflush(stdout);
        }
    }

    if (!speedOnly)
        allOk = measureFeeds(xclock, feedModes, lengths, periods, ticks, rounds, start, stop)
            && allOk;

    // The real speed: mode 0 moves exactly one step per tick, so the distance travelled is
    // ticks x step; it is compared with step / period over the time since the start.
    const QList<int> speedPeriods = feedsOnly ? QList<int>() : periods;
    if (!speedPeriods.isEmpty()) {
        std::printf("\nReal speed of mode 0 over %d s\n", speedSeconds);
        std::printf("%-6s %8s %12s %12s %10s %8s %6s %10s %10s\n", "period", "ticks", "px/s",
                    "nominal", "reached", "target", "", "late", "max gap");
    }
    for (int period : speedPeriods) {
        WriteSCRINTTIM(period);
        setMessages(lineOf(40));
        FormPimMain->Engine.ScrMode = 0;
        FormPimMain->SpeedBtnResetClick(nullptr);
        settle();
        QElapsedTimer clock;
        QEventLoop loop;
        QTimer::singleShot(speedSeconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        QList<qint64> tickNs;
        tickNs.reserve(speedSeconds * 1000 / period + 16);
        FormPimMain->MMTimerScrMsg->SetOnTimer(
            [&tickNs, &clock](QObject* sender, std::int32_t tickCount) {
                tickNs << clock.nsecsElapsed();
                FormPimMain->MMTimerScrMsgTimer(sender, tickCount);
            });
        clock.start();
        start();
        loop.exec();
        stop();
        const int count = int(tickNs.size());
        const double seconds = count ? double(tickNs.last()) * 1e-9 : 1.0;
        const double speed = count * step / seconds;
        const double nominal = step * 1000.0 / period;
        const double reached = speed / nominal * 100.0;
        // Ticks that came more than half a period after the previous one was due.
        int late = 0;
        qint64 maxGap = 0, previous = 0;
        for (qint64 t : tickNs) {
            maxGap = std::max(maxGap, t - previous);
            if (t - previous > qint64(period) * 1'500'000)
                ++late;
            previous = t;
        }
        const bool ok = reached >= 99.9;
        allOk = allOk && ok;
        std::printf("%-6d %8d %12.2f %12.2f %9.3f%% %8s %6s %10d %8.2fms\n", period, count, speed,
                    nominal, reached, ">=99.9%", verdict(ok), late, double(maxGap) * 1e-6);
        std::fflush(stdout);
    }

    delete FormPimSet;
    delete FormPimMain;
    QFile::remove(IniFileName());
    std::printf("\n%s\n", allOk ? "all targets met" : "some targets missed");
    return 0;
}
