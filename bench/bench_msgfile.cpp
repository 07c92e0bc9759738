// Loading, saving and reading a message file of the largest size the program reads, through the
// settings dialog, next to a bare QPlainTextEdit::setPlainText of the same text; then the load
// and the first showing of the editor for files of several shapes, at the limits and beyond
// them. Each measurement runs in a child process of its own (this program, started with a
// mode), so that peak memory figures do not mix.
//
//   bench_msgfile [runs]          generates the files and prints the figures beside their
//                                 targets (median of [runs], default 3)
//   bench_msgfile MODE FILE       one measurement: MODE is bare, load, save, read, show or
//                                 layout (one long line in a bare editor of the page's size)
#include "dialogs/pimset.h"
#include "messages/msgfile.h"
#include "settings/inisettings.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ReadSamples = 200000;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Peak resident set size of this process in kB.
long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Lines of minLength to maxLength bytes, two thirds double-byte characters, CR LF line ends,
// as many as fit in size bytes.
QByteArray generateFile(qsizetype size, int minLength, int maxLength)
{
    QRandomGenerator random(20240932);
    QByteArray bytes;
    bytes.reserve(size + maxLength + 2);
    for (;;) {
        const int length = int(random.bounded(minLength, maxLength + 1));
        if (bytes.size() + length + 2 > size)
            break;
        for (int n = 0; n < length;) {
            if (n + 1 < length && random.bounded(3) != 0) {
                const bool kana = random.bounded(2) == 0;
                bytes.append(char(kana ? 0x82 : 0x88 + random.bounded(0x10)));
                bytes.append(
                    char(kana ? 0x9F + random.bounded(0x53) : 0x9F + random.bounded(0x5D)));
                n += 2;
            } else {
                bytes.append(char('!' + random.bounded(94)));
                ++n;
            }
        }
        bytes.append("\r\n");
    }
    return bytes;
}

QByteArray readAll(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    return file.readAll();
}

// One measurement in this process; prints "seconds peak-kB [median-us p99-us]".
int runChild(const char* mode, const char* path)
{
    // The editor's layout is measured on the screen the program would use, where there is one.
    if (std::strcmp(mode, "layout") != 0 || qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_msgfile";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    if (std::strcmp(mode, "bare") == 0) {
        QString text = messageTextFromBytes(readAll(path));
        QPlainTextEdit edit;
        const auto start = Clock::now();
        edit.setPlainText(text);
        const auto end = Clock::now();
        std::printf("%.4f %ld\n", seconds(start, end), peakKilobytes());
        return 0;
    }

    if (std::strcmp(mode, "layout") == 0) {
        // What the editor does when the line scrolls into view: lay it out whole.
        QString text = messageTextFromBytes(readAll(path));
        QPlainTextEdit edit;
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(394, 218);
        edit.show();
        QApplication::processEvents();
        const auto start = Clock::now();
        edit.setPlainText(text);
        edit.viewport()->repaint();
        QApplication::processEvents();
        const auto end = Clock::now();
        std::printf("%.4f %ld\n", seconds(start, end), peakKilobytes());
        return 0;
    }

    FormPimSet = new TFormPimSet;
    if (std::strcmp(mode, "load") == 0) {
        const auto start = Clock::now();
        FormPimSet->LoadMessageFile(QString::fromLocal8Bit(path));
        const auto end = Clock::now();
        std::printf("%.4f %ld\n", seconds(start, end), peakKilobytes());
        return FormPimSet->MessageCount() > 0 ? 0 : 1;
    }
    if (std::strcmp(mode, "show") == 0) {
        // The load as start-up or a drop makes it, refused or not, then the dialog's first
        // painting with the editor on the screen.
        const auto start = Clock::now();
        int refused = 0;
        try {
            FormPimSet->LoadMessageFile(QString::fromLocal8Bit(path));
        } catch (const std::exception&) {
            refused = 1;
        }
        const auto loaded = Clock::now();
        FormPimSet->show();
        FormPimSet->MemoMsg->viewport()->repaint();
        QApplication::processEvents();
        const auto shown = Clock::now();
        std::printf("%.4f %ld %.4f %d\n", seconds(start, loaded), peakKilobytes(),
                    seconds(start, shown), refused);
        return 0;
    }
    FormPimSet->LoadMessageFile(QString::fromLocal8Bit(path));
    if (std::strcmp(mode, "save") == 0) {
        const auto start = Clock::now();
        FormPimSet->BitBtnTxtFNameSav->click();
        const auto end = Clock::now();
        QFile::remove(IniFileName());
        std::printf("%.4f %ld\n", seconds(start, end), peakKilobytes());
        return FormPimSet->BitBtnTxtFNameSav->isEnabled() ? 1 : 0;
    }
    if (std::strcmp(mode, "read") == 0) {
        QRandomGenerator random(7);
        std::vector<double> micros;
        micros.reserve(ReadSamples);
        qsizetype bytes = 0;
        for (int i = 0; i < ReadSamples; ++i) {
            const int index = int(random.bounded(FormPimSet->MessageCount()));
            const auto start = Clock::now();
            bytes += FormPimSet->MessageLine(index).size();
            micros.push_back(seconds(start, Clock::now()) * 1e6);
        }
        std::sort(micros.begin(), micros.end());
        std::printf("0 %ld %.3f %.3f %lld\n", peakKilobytes(), micros[micros.size() / 2],
                    micros[micros.size() * 99 / 100], static_cast<long long>(bytes));
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode);
    return 2;
}

struct Figures {
    double seconds = 0;
    double peakMegabytes = 0;
    double medianMicros = 0; // read: the median; show: the seconds to the editor's painting
    double p99Micros = 0; // read: the 99th percentile; show: 1 when the file was refused
};

Figures runMeasurement(const std::string& mode, const QString& file, int runs)
{
    std::vector<Figures> all;
    for (int run = 0; run < runs; ++run) {
        const std::string command = "/proc/" + std::to_string(getpid()) + "/exe " + mode + " '"
            + file.toStdString() + "'";
        FILE* child = popen(command.c_str(), "r");
        Figures figures;
        long peak = 0;
        if (!child
            || std::fscanf(child, "%lf %ld %lf %lf", &figures.seconds, &peak, &figures.medianMicros,
                           &figures.p99Micros)
                < 2) {
            std::fprintf(stderr, "%s failed\n", mode.c_str());
            std::exit(1);
        }
        if (pclose(child) != 0) {
            std::fprintf(stderr, "%s failed\n", mode.c_str());
            std::exit(1);
        }
        figures.peakMegabytes = peak / 1024.0;
        all.push_back(figures);
    }
    const auto median = [&](double Figures::*field) {
        std::vector<double> values;
        for (const Figures& figures : all)
            values.push_back(figures.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {median(&Figures::seconds), median(&Figures::peakMegabytes),
            median(&Figures::medianMicros), median(&Figures::p99Micros)};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3)
        return runChild(argv[1], argv[2]);
    const int runs = argc == 2 ? std::max(1, std::atoi(argv[1])) : 3;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("messages.txt"));
    {
        const QByteArray bytes = generateFile(MaxMessageFileBytes, 10, 90);
        if (!writeFile(file, bytes))
            return 1;
        std::printf("file: %lld lines, %.1f MB Shift-JIS (the largest size read); median of %d "
                    "runs each\n\n",
                    static_cast<long long>(bytes.count('\n')), bytes.size() / (1024.0 * 1024.0),
                    runs);
    }

    const Figures bare = runMeasurement("bare", file, runs);
    const Figures load = runMeasurement("load", file, runs);
    const Figures save = runMeasurement("save", file, runs);
    const Figures read = runMeasurement("read", file, runs);

    std::printf("%-34s %10s %10s   %s\n", "", "measured", "bare", "target");
    std::printf("%-34s %9.3fs %9.3fs   ratio %.2f <= 1.30 %s\n", "load, decoding included",
                load.seconds, bare.seconds, load.seconds / bare.seconds,
                load.seconds <= 1.3 * bare.seconds ? "ok" : "MISSED");
    std::printf("%-34s %8.1fMB %8.1fMB   ratio %.2f <= 1.30 %s\n", "load, peak memory",
                load.peakMegabytes, bare.peakMegabytes, load.peakMegabytes / bare.peakMegabytes,
                load.peakMegabytes <= 1.3 * bare.peakMegabytes ? "ok" : "MISSED");
    std::printf("%-34s %9.3fs %10s   < 0.500s %s\n", "save", save.seconds, "",
                save.seconds < 0.5 ? "ok" : "MISSED");
    std::printf("%-34s %8.1fMB %10s\n", "save, peak memory (load included)", save.peakMegabytes,
                "");
    std::printf("%-34s %8.2fus %10s   < 5us %s\n", "line at a random index, median",
                read.medianMicros, "", read.medianMicros < 5 ? "ok" : "MISSED");
    std::printf("%-34s %8.2fus %10s   < 20us %s\n", "line at a random index, p99", read.p99Micros,
                "", read.p99Micros < 20 ? "ok" : "MISSED");

    // Files at the limits load well within a second; files beyond them are refused at once, at
    // next to no memory.
    struct Shape {
        const char* name;
        QString path;
        bool refused;
        bool timed = true; // false: the figures are shown without a target
    };
    std::vector<Shape> shapes;
    const auto add = [&](const char* name, const QByteArray& bytes, bool refused,
                         bool timed = true) {
        const QString path = dir.filePath(QString::number(shapes.size()) + QStringLiteral(".txt"));
        if (!writeFile(path, bytes))
            std::exit(1);
        shapes.push_back({name, path, refused, timed});
    };
    add("1 MB, lines of 10-90 bytes", generateFile(1000 * 1000, 10, 90), false);
    add("largest size, lines of 10-90 bytes", generateFile(MaxMessageFileBytes, 10, 90), false);
    add("largest size, lines of 8 KiB", generateFile(MaxMessageFileBytes, 8192, 8192), false);
    // Every line on the editor's first screen is laid out whole: a file of nothing but lines
    // at the limit shows in seconds, a price only such a file pays.
    add("largest size, every line the longest",
        generateFile(MaxMessageFileBytes, int(MaxMessageFileLineBytes),
                     int(MaxMessageFileLineBytes)),
        false, false);
    add("20 MB in one line, refused", QByteArray(20 * 1000 * 1000, 'x'), true);
    add("one line one byte too long, refused",
        QByteArray(MaxMessageFileLineBytes + 1, 'x') + "\r\n", true);
    {
        const QString sparse = dir.filePath(QStringLiteral("sparse.txt"));
        QFile out(sparse);
        if (!out.open(QIODevice::WriteOnly) || !out.resize(qint64(2) << 30))
            return 1;
        shapes.push_back({"2 GiB sparse file, refused", sparse, true});
    }
    {
        const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
        if (mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            return 1;
        shapes.push_back({"FIFO without a writer, refused", fifo, true});
    }

    // The load is what start-up waits for before the main window appears; the editor's first
    // painting comes when the settings dialog is first opened.
    std::printf("\n%-38s %9s %9s %9s   %s\n", "", "load", "shown", "peak", "target");
    for (const Shape& shape : shapes) {
        const Figures show = runMeasurement("show", shape.path, runs);
        const bool asExpected = (show.p99Micros != 0) == shape.refused;
        const bool fast = shape.refused ? show.medianMicros < 0.3
                                        : show.seconds < 0.5 && show.medianMicros < 1.0;
        std::printf("%-38s %8.3fs %8.3fs %7.1fMB   %s %s\n", shape.name, show.seconds,
                    show.medianMicros, show.peakMegabytes,
                    !shape.timed        ? "-"
                        : shape.refused ? "shown < 0.3s"
                                        : "load < 0.5s, shown < 1s",
                    !asExpected                ? "WRONG RESULT"
                        : fast || !shape.timed ? "ok"
                                               : "MISSED");
    }

    // The longest line the editor lays out in about a second: the limit, and lines beyond it,
    // of ASCII and of double-byte characters, each between two short lines.
    std::printf("\n%-44s %9s %9s   %s\n", "one line in the editor", "laid out", "peak", "target");
    for (const qsizetype length : {qsizetype(64) * 1024, MaxMessageFileLineBytes,
                                   2 * MaxMessageFileLineBytes, 4 * MaxMessageFileLineBytes}) {
        for (const bool doubleByte : {false, true}) {
            const QString path = dir.filePath(QStringLiteral("line.txt"));
            const QByteArray line = doubleByte ? generateFile(length + 2, int(length), int(length))
                                               : QByteArray(length, 'x') + "\r\n";
            if (!writeFile(path, "first\r\n" + line + "last\r\n"))
                return 1;
            const Figures layout = runMeasurement("layout", path, runs);
            const std::string name = std::to_string(length / 1024) + " KiB, "
                + (doubleByte ? "two thirds double-byte" : "ASCII")
                + (length == MaxMessageFileLineBytes ? " (the limit)" : "");
            std::printf("%-44s %8.3fs %7.1fMB   %s\n", name.c_str(), layout.seconds,
                        layout.peakMegabytes,
                        length <= MaxMessageFileLineBytes
                            ? (layout.seconds < 1.0 ? "< 1s ok" : "< 1s MISSED")
                            : "");
        }
    }
    return 0;
}
