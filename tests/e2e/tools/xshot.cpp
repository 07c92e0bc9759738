// A small screenshot tool for the tests of the real window: grabs the X screen (or a part of
// it) into a PNG, and compares or inspects PNGs, so the shell tests need no image package.
//
//   xshot grab OUT.png [X Y W H]      the screen, or a rectangle of it
//   xshot diff A.png B.png            prints how many pixels differ
//   xshot ink A.png X Y W H RGB       prints how many pixels in the rectangle differ from RGB
//   xshot crop IN.png OUT.png X Y W H
//   xshot upscale IN.png OUT.png N   each pixel made N x N pixels (what a blind upscale gives)
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

static int usage()
{
    std::fprintf(stderr, "usage: xshot grab|diff|ink|crop|upscale ...\n");
    return 2;
}

static QRect rectArg(char** argv, int first)
{
    return QRect(atoi(argv[first]), atoi(argv[first + 1]), atoi(argv[first + 2]),
                 atoi(argv[first + 3]));
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const QByteArray command = argv[1];
    if (command == "grab") {
        qputenv("QT_QPA_PLATFORM", "xcb");
        QGuiApplication app(argc, argv);
        QScreen* screen = QGuiApplication::primaryScreen();
        QPixmap shot = argc >= 7
            ? screen->grabWindow(0, atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]))
            : screen->grabWindow(0);
        return shot.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    if (command == "diff" && argc >= 4) {
        const QImage a
            = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
        const QImage b
            = QImage(QString::fromLocal8Bit(argv[3])).convertToFormat(QImage::Format_RGB32);
        if (a.size() != b.size()) {
            std::printf("%d\n", a.width() * a.height() + 1);
            return 0;
        }
        long differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing += a.pixel(x, y) != b.pixel(x, y);
        std::printf("%ld\n", differing);
        return 0;
    }
    if (command == "ink" && argc >= 8) {
        const QImage image
            = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
        const QRect area = rectArg(argv, 3).intersected(image.rect());
        const QRgb background = QRgb(0xFF000000u | strtoul(argv[7], nullptr, 16));
        long ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ink += image.pixel(x, y) != background;
        std::printf("%ld\n", ink);
        return 0;
    }
    if (command == "crop" && argc >= 8) {
        const QImage image(QString::fromLocal8Bit(argv[2]));
        return image.copy(rectArg(argv, 4)).save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
    }
    if (command == "upscale" && argc >= 5) {
        const QImage image(QString::fromLocal8Bit(argv[2]));
        const int factor = qMax(1, atoi(argv[4]));
        const QImage scaled = image.scaled(image.size() * factor);
        return scaled.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
    }
    return usage();
}
