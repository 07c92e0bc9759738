// A feed server for the tests of the real window, on the loopback address only: it answers
// every request with the file's bytes as they are at that moment, so a test changes the feed by
// writing the file. It prints its port on the first line of standard output, then one line per
// request it answered ("GET /path 200 <bytes>"), so the test can wait for a fetch.
//
//   feedserver FILE [PORT]      PORT 0 or none: any free port
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

namespace {

// A request's head larger than this is not a request of the program's.
constexpr qsizetype MaxHead = 64 * 1024;

void answer(QTcpSocket* socket, const QString& fileName)
{
    const QByteArray head = socket->readAll();
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    QFile file(fileName);
    const bool ok = file.open(QIODevice::ReadOnly);
    const QByteArray body = ok ? file.readAll() : QByteArray("no feed\n");
    const QByteArray status = ok ? "200 OK" : "404 Not Found";
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/rss+xml; charset=utf-8\r\n"
                  + "Content-Length: " + QByteArray::number(body.size())
                  + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
    std::printf("%s %s %lld\n", requestLine.constData(), status.left(3).constData(),
                static_cast<long long>(body.size()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: feedserver FILE [PORT]\n");
        return 2;
    }
    const QString fileName = QString::fromLocal8Bit(argv[1]);
    const quint16 port = argc > 2 ? quint16(QByteArray(argv[2]).toUShort()) : 0;
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "feedserver: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, fileName] {
                const QByteArray seen = socket->peek(MaxHead);
                if (seen.contains("\r\n\r\n"))
                    answer(socket, fileName);
                else if (seen.size() >= MaxHead)
                    socket->abort();
            });
        }
    });
    std::printf("%u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
