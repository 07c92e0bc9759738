// The floor of a Qt Widgets ticker, for the peer benchmark: a strip window whose text is
// rendered once into a pixmap; each tick of a precise timer shifts the window's pixels with
// QWidget::scroll, paints the one column that comes into view from the pixmap and flushes it at
// once. No label, no layout, no engine: what any Qt program pays to move the pixels.
//
//   qtfloor PERIOD_MS STEP_PX WIDTH HEIGHT TEXTFILE
//
// tools/bench-peer.sh runs it with QT_XCB_NO_MITSHM=1, so that the backing store reaches the X
// server through the socket, as the limit program's requests do.
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {

class Strip : public QWidget {
public:
    Strip(const QString& text, int step, const QSize& size) : m_step(step)
    {
        setWindowTitle(QStringLiteral("qtfloor"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(size);
        const QFont font;
        const QFontMetrics metrics(font);
        const int textWidth = qMin(metrics.horizontalAdvance(text), 32767 - size.width());
        m_pixmap = QPixmap(textWidth + size.width(), size.height());
        m_pixmap.fill(Qt::white);
        QPainter painter(&m_pixmap);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, textWidth, size.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
    }

    void tick()
    {
        m_pos = (m_pos + m_step) % m_pixmap.width();
        scroll(-m_step, 0);
        // Painted and flushed now, in the same turn of the event loop.
        QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const QRect area = event->rect();
        // The pixmap's column at the window's left edge is m_pos; it goes round.
        const int pw = m_pixmap.width();
        for (int x = area.left(); x <= area.right();) {
            const int src = (m_pos + x) % pw;
            const int n = qMin(pw - src, area.right() + 1 - x);
            painter.drawPixmap(x, area.top(), m_pixmap, src, area.top(), n, area.height());
            x += n;
        }
    }

private:
    QPixmap m_pixmap;
    int m_step;
    int m_pos = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6) {
        qWarning("usage: qtfloor PERIOD_MS STEP_PX WIDTH HEIGHT TEXTFILE");
        return 2;
    }
    QFile file(args.at(5));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(file.read(8192)).trimmed();
    Strip strip(text, qMax(1, args.at(2).toInt()), QSize(args.at(3).toInt(), args.at(4).toInt()));
    strip.move(0, 0);
    strip.show();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &strip, [&strip] { strip.tick(); });
    timer.start(qMax(1, args.at(1).toInt()));
    return app.exec();
}
