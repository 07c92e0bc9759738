// What a display held by the pointer costs. The real main window runs mode 0 at a 10 ms period
// with HOVERSTOP 1, in three spans of the same length: running with the pointer elsewhere,
// held with the pointer resting on the message panel (an enter event as the window system
// sends it), and running again after the pointer left. For each span it prints the ticks of the
// scroll timer and of the pause timer per second, the process's CPU time per second and its
// context switches per second (the wake-ups of all its threads).
//
//   bench_hover [--seconds S]   (default 3 per span)

#include "components/mmtimer.h"
#include "dialogs/pimset.h"
#include "messages/documentmessagelist.h"
#include "settings/inisettings.h"
#include "widgets/panel.h"
#include "widgets/speedbutton.h"
#include "widgets/ttimer.h"
#include "window/pimmain.h"
#include "window/pimmain_hover.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <memory>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

struct Sample {
    double cpu = 0;
    long switches = 0;
};

Sample sample()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return {double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9, usage.ru_nvcsw + usage.ru_nivcsw};
}

struct Ticks {
    long scroll = 0;
    long pause = 0;
};

void runFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

void report(const char* span, const Ticks& before, const Ticks& after, const Sample& start,
            const Sample& end, double seconds, const char* target)
{
    std::printf("%-34s %9.1f %9.1f %10.3f %10.1f   %s\n", span,
                double(after.scroll - before.scroll) / seconds,
                double(after.pause - before.pause) / seconds,
                (end.cpu - start.cpu) * 1000 / seconds,
                double(end.switches - start.switches) / seconds, target);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("per span"),
                                     QStringLiteral("S"), QStringLiteral("3"));
    parser.addOption(secondsOption);
    parser.process(app);
    const double seconds = std::max(0.5, parser.value(secondsOption).toDouble());

    QFile::remove(IniFileName());
    WriteSCRINTTIM(10);
    WriteSCRINTDOT(1);
    WriteSCRMODE(0);
    WriteSCRRDM(0);
    WriteSCRLDELAY(0);
    WriteATRUN(0);
    WriteHOVERSTOP(1);

    FormPimMain = new TFormPimMain;
    FormPimSet = new TFormPimSet;
    FormPimMain->SetMessageList(
        std::make_unique<DocumentMessageList>(FormPimSet->MemoMsg->document()));
    FormPimSet->MemoMsg->setPlainText(QStringLiteral("ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ, held by the pointer"));
    FormPimMain->show();

    Ticks ticks;
    TNotifyTimerEvent scroll = FormPimMain->MMTimerScrMsg->OnTimer();
    FormPimMain->MMTimerScrMsg->SetOnTimer([&ticks, scroll](QObject* sender, std::int32_t t) {
        ++ticks.scroll;
        scroll(sender, t);
    });
    auto pause = FormPimMain->TimerLineDelay->OnTimer;
    FormPimMain->TimerLineDelay->OnTimer = [&ticks, pause](QObject* sender) {
        ++ticks.pause;
        pause(sender);
    };
    FormPimMain->SpeedBtnResetClick(nullptr);
    FormPimMain->SpeedBtnStartStopClic(nullptr);
    runFor(0.5); // settle

    std::printf("mode 0, period 10 ms, step 1 px, HOVERSTOP 1, %.1f s per span, platform %s\n\n",
                seconds, qPrintable(QApplication::platformName()));
    std::printf("%-34s %9s %9s %10s %10s   %s\n", "span", "scroll/s", "pause/s", "CPU ms/s",
                "switches/s", "target");

    Ticks before = ticks;
    Sample start = sample();
    runFor(seconds);
    report("running, pointer elsewhere", before, ticks, start, sample(), seconds, "~100 ticks/s");

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(FormPimMain->PanelMsg, &enter);
    const bool held = FormPimMain->Pointer->Held();
    const QString caption = FormPimMain->SpeedBtnStartStop->Caption();
    before = ticks;
    start = sample();
    runFor(seconds);
    const Ticks heldTicks = ticks;
    report("held, pointer on the panel", before, ticks, start, sample(), seconds,
           heldTicks.scroll == before.scroll && heldTicks.pause == before.pause && held
               ? "0 ticks/s ok"
               : "0 ticks/s MISSED");

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(FormPimMain->PanelMsg, &leave);
    before = ticks;
    start = sample();
    runFor(seconds);
    report("running again, pointer left", before, ticks, start, sample(), seconds,
           ticks.scroll > before.scroll ? "ticks again ok" : "ticks again MISSED");
    std::printf("\nwhile held Start/Stop read %s (the display still runs)\n", qPrintable(caption));

    delete FormPimSet;
    delete FormPimMain;
    QFile::remove(IniFileName());
    return 0;
}
