// Prints how fast the CP932 codec decodes and encodes a 20 MB Shift-JIS message file of
// 400,000 lines, and what building its tables costs once.
#include "text/cp932.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Lines of about 52 bytes: ASCII, kana, kanji and half-width katakana mixed, CR LF ends.
QByteArray makeFile(int lines, qsizetype size)
{
    const QByteArray pieces[]
        = {sjis("お知らせ："), sjis("本日は晴天なり。"), QByteArray("Message "), sjis("ｶﾀｶﾅ"),
           sjis("①②③"),        QByteArray("12:34 "),     sjis("東京駅発"),       QByteArray("-- ")};
    QRandomGenerator random(20);
    QByteArray file;
    file.reserve(size + 128);
    const qsizetype perLine = size / lines - 2;
    for (int line = 0; line < lines; ++line) {
        QByteArray text;
        while (text.size() < perLine)
            text += pieces[random.bounded(int(std::size(pieces)))];
        text.truncate(perLine);
        // Cutting may leave a lead byte at the end: the codec must keep it as it is.
        file += text;
        file += "\r\n";
    }
    return file;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    QElapsedTimer timer;
    timer.start();
    decodeCp932(QByteArray("\x82\xa0"));
    const double buildMs = timer.nsecsElapsed() / 1e6;

    const QByteArray file = makeFile(400000, 20 * 1000 * 1000);
    const double megabytes = file.size() / 1e6;

    std::vector<double> decodeMs, encodeMs;
    QString text;
    QByteArray back;
    for (int run = 0; run < 7; ++run) {
        timer.restart();
        text = decodeCp932(file);
        decodeMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        back = encodeCp932(text);
        encodeMs.push_back(timer.nsecsElapsed() / 1e6);
    }

    std::printf("CP932 codec, %.1f MB in 400000 lines, %lld characters\n", megabytes,
                static_cast<long long>(text.size()));
    std::printf("  table build (first use): %7.2f ms\n", buildMs);
    const double dec = median(decodeMs), enc = median(encodeMs);
    std::printf("  decode: %7.2f ms  %8.1f MB/s   (target: within ~100 ms)\n", dec,
                megabytes / dec * 1e3);
    std::printf("  encode: %7.2f ms  %8.1f MB/s   (target: within ~100 ms)\n", enc,
                megabytes / enc * 1e3);
    std::printf("  round trip byte-exact: %s\n", back == file ? "yes" : "NO");
    return back == file ? 0 : 1;
}
