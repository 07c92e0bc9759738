// Prints what the shadow label costs the scroll engine: one paint of a shadowed 40-byte and
// 4,096-byte caption with the rendered caption cached, the same paint drawn afresh, a caption
// change with its refit, a tick's move of the label across the message panel, a caption that
// grows by a character (joined in mode 1, revealed in mode 2), and the tile cache's bytes at 1x
// and 2x.
#include "components/hslabel.h"
#include "text/cp932.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Whole characters of a Japanese message with some ASCII, cut to at most the given bytes.
QByteArray message(qsizetype bytes)
{
    const QByteArray pieces[] = {sjis("本日は晴天なり。"), QByteArray("Message 12:34 "),
                                 sjis("東京駅発の列車は"), sjis("定刻どおり運行しています　")};
    QByteArray text;
    for (int i = 0; text.size() < bytes; ++i)
        text += pieces[i % std::size(pieces)];
    while (text.size() > bytes)
        text.chop(1);
    // Do not end on a lead byte: the cut above may have split a character.
    int lead = 0;
    for (qsizetype i = text.size() - 1; i >= 0 && quint8(text[i]) >= 0x81; --i)
        ++lead;
    if (lead % 2)
        text.chop(1);
    return text;
}

struct Figures {
    double median;
    double p90;
};

// Runs step the given number of times and returns the median and 90th percentile in µs.
Figures measure(int runs, const std::function<void(int)>& step)
{
    step(0); // warm up
    std::vector<double> times;
    times.reserve(runs);
    QElapsedTimer timer;
    for (int i = 1; i <= runs; ++i) {
        timer.start();
        step(i);
        times.push_back(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10]};
}

void print(const char* what, const Figures& figures)
{
    std::printf("  %-54s median %9.1f us   p90 %9.1f us\n", what, figures.median, figures.p90);
}

// The message panel with the string label on it, as the main window has them.
struct Panel {
    QWidget widget;
    THSLabel* label;
    QImage screen;

    explicit Panel(const QByteArray& caption)
        : label(new THSLabel(&widget)), screen(600, 40, QImage::Format_ARGB32_Premultiplied)
    {
        widget.resize(screen.size());
        widget.setAutoFillBackground(true);
        TFont font;
        font.SetName(sjis("ＭＳ ゴシック"));
        font.Height = -20;
        font.Color = clBlack;
        label->SetFont(font);
        label->SetTransparent(true);
        label->SetShadow(true);
        label->SetShadowdown(true);
        label->SetBounds(8, 8, 0, 0);
        label->SetCaption(caption);
    }
    void paintPanel() { widget.render(&screen, QPoint(), QRegion(), QWidget::DrawChildren); }
};

void run(const char* title, const QByteArray& caption, int runs)
{
    Panel panel(caption);
    THSLabel& label = *panel.label;
    std::printf("%s: %lld bytes, label %d x %d px\n", title, qlonglong(caption.size()),
                label.Width(), label.Height());

    QImage whole(label.size(), QImage::Format_ARGB32_Premultiplied);
    print("paint of the whole label, cache warm",
          measure(runs, [&](int) { label.render(&whole, QPoint(), QRegion(), {}); }));
    print("paint of the panel with the label in view, cache warm",
          measure(runs, [&](int) { panel.paintPanel(); }));
    // Alternating between two shadow colours makes every paint render the caption anew.
    print("paint of the panel, caption drawn afresh", measure(runs, [&](int i) {
              label.SetShadowColor(i % 2 ? 0xFFFFFF : 0xFEFEFE);
              panel.paintPanel();
          }));

    const QByteArray other = caption.left(caption.size() - 2) + sjis("！");
    print("caption change and refit",
          measure(runs, [&](int i) { label.SetCaption(i % 2 ? other : caption); }));
    print("caption change, refit and paint of the panel", measure(runs, [&](int i) {
              label.SetCaption(i % 2 ? caption : other);
              panel.paintPanel();
          }));
    // Mode 0's tick: the line moves 8 pixels left across the panel and the panel shows it.
    const int steps = qMax(1, (label.Width() - 100) / 8);
    print("tick of a moving line: move 8 px and paint the panel", measure(runs, [&](int i) {
              label.SetLeft(8 - 8 * (i % steps));
              panel.paintPanel();
          }));
    label.SetLeft(8);

    // Mode 1's join: the caption grows by one character, refits, and the panel shows it.
    std::vector<QByteArray> prefixes;
    for (qsizetype at = 0; at < caption.size();) {
        at += (quint8(caption[at]) >= 0x81 && quint8(caption[at]) <= 0x9F)
                || quint8(caption[at]) >= 0xE0
            ? 2
            : 1;
        prefixes.push_back(caption.left(at));
    }
    const std::size_t last = std::min<std::size_t>(prefixes.size(), 100);
    print("join: caption grows by a character, refit, paint", measure(runs, [&](int i) {
              label.SetCaption(prefixes[prefixes.size() - last + i % last]);
              panel.paintPanel();
          }));

    // Mode 2's tick: the line is revealed in place a character at a time, from an empty caption
    // at the line's start; a line shown again (a text of one line) meets its chunks again, one
    // never shown (here the line with its pass's number in front) does not.
    const std::size_t steps2 = std::min<std::size_t>(prefixes.size(), 200);
    for (const bool again : {false, true}) {
        label.SetCaption({});
        print(again ? "reveal: grows by a character, line shown again"
                    : "reveal: grows by a character, line never shown",
              measure(runs, [&](int i) {
                  const std::size_t step = std::size_t(i) % steps2;
                  const QByteArray pass
                      = again ? QByteArray() : QByteArray::number(i / int(steps2));
                  label.SetCaption(step == 0 ? QByteArray() : pass + prefixes[step - 1]);
                  panel.paintPanel();
              }));
    }
}

// The tile cache for a 4,096-byte line at a pixel ratio: the most bytes it held while the line
// moved through a 1,280 x 60 panel, and what a tick's paint cost, in the default font and in the
// largest one the settings dialog offers.
void runTiles(qreal dpr, int points, int runs)
{
    QWidget widget;
    widget.resize(1280, 60);
    auto* label = new THSLabel(&widget);
    TFont font;
    font.SetName(sjis("ＭＳ ゴシック"));
    font.SetSize(points);
    font.Color = clBlack;
    label->SetFont(font);
    label->SetShadow(true);
    label->SetTransparent(true);
    label->SetCaption(message(4096));
    const int top = points > 100 ? -label->Height() / 3 : 8;
    QImage screen(widget.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(dpr);
    qsizetype most = 0;
    const int step = points > 100 ? 500 : 8;
    const Figures figures = measure(runs, [&](int i) {
        label->SetBounds(8 - step * i, top, label->Width(), label->Height());
        widget.render(&screen, QPoint(), QRegion(), QWidget::DrawChildren);
        most = qMax(most, label->TileCacheBytes());
    });
    char what[96];
    std::snprintf(what, sizeof what, "%gx, %d pt (label %d x %d px): tick, %d px", dpr, points,
                  label->Width(), label->Height(), step);
    print(what, figures);
    std::printf("  %-54s %9.2f MiB (limit %.0f MiB)\n", "  most tile bytes held", most / 1048576.0,
                TtesLabel::TileCacheLimit / 1048576.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf(
        "Shadow label, IPAGothic 20 px, sunken white shadow, transparent, 600 x 40 panel\n");
    run("40-byte caption", message(40), 2000);
    run("370-byte caption (a line of some 3,700 pixels)", message(370), 1000);
    run("4,096-byte caption", message(4096), 300);
    std::printf("Tile cache of a 4,096-byte caption moving through a 1,280 x 60 panel\n");
    for (const qreal dpr : {1.0, 2.0}) {
        runTiles(dpr, 20, 300);
        runTiles(dpr, 9999, 60);
    }
    std::printf("Reference (whole program at 10 ms ticks): about 770 us of CPU per tick when a\n"
                "3,700-pixel line is drawn afresh, 350-430 us when it is drawn from a cache.\n");
    return 0;
}
