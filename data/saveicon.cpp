// Build-time tool: saves the program's own icon for the desktop's icon theme, so that the
// installed icon is the very picture the program shows: a PNG for each size the theme's users
// ask for most and the scalable picture, as FOLDER/<size>x<size>/pimmsg.png and
// FOLDER/scalable/pimmsg.svg.
#include "widgets/icon.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>

namespace {

bool saveSvg(const QString& folder)
{
    if (!QDir().mkpath(folder + QStringLiteral("/scalable")))
        return false;
    QFile file(folder + QStringLiteral("/scalable/pimmsg.svg"));
    const QByteArray svg = ProgramIconSvg();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(svg) == svg.size()
        && file.flush();
}

bool savePng(const QString& folder, int size)
{
    const QString sized = folder + QStringLiteral("/%1x%1").arg(size);
    const QImage image = ProgramIconImage(size);
    return QDir().mkpath(sized) && !image.isNull()
        && image.save(sized + QStringLiteral("/pimmsg.png"), "PNG");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        if (!savePng(folder, size)) {
            std::fprintf(stderr, "%s: cannot write the %d px icon in %s\n", argv[0], size, argv[1]);
            return 1;
        }
    }
    if (!saveSvg(folder)) {
        std::fprintf(stderr, "%s: cannot write the scalable icon in %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
