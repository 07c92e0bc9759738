// The cost of the settings store on a reset of the display: fourteen key reads (nine font keys,
// three shadow keys, SCRLDELAY, SCRINTDOT), each a file access of its own, against an INI file
// of 200 keys beside this program. Also one key write, for scale.
#include "components/hslabel.h"
#include "settings/inisettings.h"
#include "types/font.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// With 2000 samples, the p99 is element 1980 of the sorted list, which leaves 19 slower samples
// above it.
constexpr int Repetitions = 2000;
// Held against the p99 of a whole reset, not against a single read. A miss changes only the
// printed word; the exit code stays 0.
constexpr double TargetMs = 2.0;

// 200 keys: the placement section, a filler section the reads must scan past, then Pimmsg.
QByteArray twoHundredKeys()
{
    QByteArray ini = "[TFormPimMain]\r\n";
    const char* placement[] = {"PlaceFlags",           "PlaceShowCmd",       "PlaceMinPos.X",
                               "PlaceMinPos.Y",        "PlaceMaxPos.X",      "PlaceMaxPos.Y",
                               "PlaceNormalPos.Left",  "PlaceNormalPos.Top", "PlaceNormalPos.Right",
                               "PlaceNormalPos.Bottom"};
    for (const char* key : placement)
        ini += QByteArray(key) + "=100\r\n";
    const char* settings[] = {"CLBKP",
                              "CLBTP",
                              "CLMSGP",
                              "FrmStyle",
                              "ATRUN",
                              "SCRMODE",
                              "SCRLDELAY",
                              "SCRINTDOT",
                              "SCRINTTIM",
                              "MSGTXFL",
                              "DISPBTN",
                              "SCRRDM",
                              "Font.Color",
                              "Font.Height",
                              "Font.Name",
                              "Font.Pitch",
                              "Font.Size",
                              "Font.FsBold",
                              "Font.FsItalic",
                              "Font.FsStrikeOut",
                              "Font.FsUnderline",
                              "3Dlb.Shd",
                              "3Dlb.ShdCol",
                              "3Dlb.ShdDn"};
    // Derived from the two arrays so that the total stays 200 when a key is added to either: 200 -
    // 10 - 24 = 166 filler keys now.
    const int filler = 200 - int(std::size(placement)) - int(std::size(settings));
    ini += "[Filler]\r\n";
    for (int i = 0; i < filler; ++i)
        ini += "FillerKey" + QByteArray::number(i) + "=some value of a typical length\r\n";
    ini += "[Pimmsg]\r\n";
    for (const char* key : settings) {
        QByteArray value = "1";
        // Wrapped in QByteArray so that == compares the text; between two plain char pointers it
        // would compare addresses.
        if (QByteArray(key) == "Font.Name")
            value = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
        else if (QByteArray(key) == "MSGTXFL")
            value = "/home/user/messages.txt";
        ini += QByteArray(key) + '=' + value + "\r\n";
    }
    return ini;
}

// Both in milliseconds, for one call of the measured work.
struct Figures {
    double median;
    double p99;
};

// Calls the work Repetitions times and times each call on its own, since a p99 cannot be had from
// one total. There is no warm-up round, so the first call counts as a sample too.
template<typename Work> Figures measure(Work&& work)
{
    std::vector<double> ms;
    ms.reserve(Repetitions);
    for (int i = 0; i < Repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        // Stored after the end time is taken, so the bookkeeping stays out of the sample.
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // With an even count the median is the upper of the two middle values, here element 1000. The
    // std::min keeps the p99 index within the list; the list must not be empty.
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin as it is constructed. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString path = IniFileName();
    {
        // The inner block closes the file, and so writes out what QFile has buffered, before the
        // first timed read.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.write(twoHundredKeys());
    }

    // Built once, outside the timing, whereas the TFont is made anew in each round and counts
    // towards it.
    THSLabel label;
    const Figures reset = measure([&] {
        TFont font;
        LoadMsgFont(font);
        label.SetLettering(Load3DLabel());
        // Volatile makes the compiler store the results even though nothing uses them.
        volatile std::int32_t delay = ReadSCRLDELAY();
        volatile std::int32_t step = ReadSCRINTDOT();
        (void)delay;
        (void)step;
    });
    // Captured by reference, so it runs from 100 to 2099 over the 2000 writes. These come after
    // the reads, which therefore see the file as generated.
    std::int32_t period = 100;
    const Figures write = measure([&] { WriteSCRINTTIM(period++); }); // a new value each time
    QFile::remove(path);

    std::printf("settings: reset reads, 14 keys from a 200-key INI: median %.3f ms, p99 %.3f ms "
                "(target: under %.0f ms in all) %s\n",
                reset.median, reset.p99, TargetMs, reset.p99 < TargetMs ? "OK" : "MISSED");
    std::printf("settings: one key write (lock, new copy, fsync, rename): median %.3f ms, p99 %.3f "
                "ms (no target)\n",
                write.median, write.p99);
    return 0;
}
