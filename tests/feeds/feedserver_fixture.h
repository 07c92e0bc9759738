// A web server of the tests' own on 127.0.0.1, plain or with TLS, that answers each request
// as the test scripted it: a whole answer, nothing at all, one byte at a time, or half a body
// and then a closed connection. It keeps every request it was sent, so a test can look at what
// the client said (and where: an absolute address is what a proxy is sent).
#pragma once

#include <QDir>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

struct ServedRequest {
    QByteArray method;
    QByteArray target; // as sent: a path, or an absolute address when sent to a proxy
    QMap<QByteArray, QByteArray> headers; // names in lower case
};

struct Answer {
    enum Behaviour {
        Whole, // the head and the body, then the connection is closed
        Silent, // the request is read and never answered
        Trickle, // the head, then one byte of the body every trickleMs
        CloseMidBody, // the head naming the whole length, half the body, then closed
    };
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Behaviour behaviour = Whole;
    int trickleMs = 20;

    static Answer feed(const QByteArray& body,
                       const QByteArray& contentType = "application/rss+xml; charset=utf-8")
    {
        Answer answer;
        answer.body = body;
        return answer.with("Content-Type", contentType);
    }
    static Answer status_(int status)
    {
        Answer answer;
        answer.status = status;
        answer.body = "<html><body>no</body></html>";
        return answer.with("Content-Type", "text/html");
    }
    static Answer redirect(int status, const QByteArray& location)
    {
        return status_(status).with("Location", location);
    }
    Answer with(const QByteArray& name, const QByteArray& value) const
    {
        Answer answer = *this;
        answer.headers.append({name, value});
        return answer;
    }
    Answer behaving(Behaviour how) const
    {
        Answer answer = *this;
        answer.behaviour = how;
        return answer;
    }
    QByteArray head() const
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
        for (const auto& [name, value] : headers)
            head += name + ": " + value + "\r\n";
        return head + "Content-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n";
    }
};

class FeedServer : public QObject {
public:
    FeedServer() : m_server(std::make_unique<QTcpServer>()) { }
    // With TLS: the certificate and key the server shows.
    FeedServer(const QSslCertificate& certificate, const QSslKey& key)
    {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        m_server = std::move(server);
        m_tls = true;
    }

    bool listen()
    {
        connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &FeedServer::accept);
        return m_server->listen(QHostAddress::LocalHost);
    }
    void close()
    {
        m_server->close();
        for (const QPointer<QTcpSocket>& socket : m_sockets)
            if (socket)
                socket->abort();
    }
    quint16 port() const { return m_server->serverPort(); }
    QByteArray url(const QByteArray& path) const
    {
        return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + QByteArray::number(port())
            + path;
    }

    // What a request for target (its path, or the whole absolute address) is answered; a target
    // with no answer gets a 404.
    void serve(const QByteArray& target, const Answer& answer) { m_answers[target] = answer; }
    // Or answers computed from the request.
    std::function<Answer(const ServedRequest&)> script;

    QList<ServedRequest> requests;
    // Connections open at the moment.
    int openConnections() const
    {
        int open = 0;
        for (const QPointer<QTcpSocket>& socket : m_sockets)
            open += socket && socket->state() == QAbstractSocket::ConnectedState;
        return open;
    }

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            m_sockets.append(socket);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void read(QTcpSocket* socket)
    {
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = pending.left(end).split('\n');
        pending.clear();
        ServedRequest request;
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()]
                    = lines[i].mid(colon + 1).trimmed();
        }
        requests.append(request);
        answer(socket, answerFor(request));
    }
    Answer answerFor(const ServedRequest& request) const
    {
        if (script)
            return script(request);
        if (m_answers.contains(request.target))
            return m_answers.value(request.target);
        // A proxy is sent the whole address: its path may be what was scripted.
        const QByteArray path = QUrl::fromEncoded(request.target).path(QUrl::FullyEncoded).toUtf8();
        return m_answers.value(path, Answer::status_(404));
    }
    void answer(QTcpSocket* socket, const Answer& answer)
    {
        switch (answer.behaviour) {
        case Answer::Whole:
            socket->write(answer.head() + answer.body);
            socket->disconnectFromHost();
            break;
        case Answer::Silent:
            break;
        case Answer::CloseMidBody:
            socket->write(answer.head() + answer.body.left(answer.body.size() / 2));
            socket->disconnectFromHost();
            break;
        case Answer::Trickle: {
            socket->write(answer.head());
            auto* timer = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = answer.body] {
                if (*sent >= body.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(body.mid((*sent)++, 1));
            });
            timer->start(answer.trickleMs);
            break;
        }
        }
    }

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QMap<QByteArray, Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<QPointer<QTcpSocket>> m_sockets;
};

// A certificate for 127.0.0.1 that signs itself, made with openssl in folder as
// <name>.pem and <name>.key; false when openssl is missing or fails.
inline bool MakeCertificate(const QString& folder, const QString& name,
                            QSslCertificate& certificate, QSslKey& key)
{
    const QString certificateFile = QDir(folder).filePath(name + QStringLiteral(".pem"));
    const QString keyFile = QDir(folder).filePath(name + QStringLiteral(".key"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certificateFile,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return false;
    const QList<QSslCertificate> read = QSslCertificate::fromPath(certificateFile);
    QFile keyIn(keyFile);
    if (read.isEmpty() || !keyIn.open(QIODevice::ReadOnly))
        return false;
    certificate = read.first();
    key = QSslKey(keyIn.readAll(), QSsl::Ec);
    return !key.isNull();
}

// A zlib stream (what "Content-Encoding: deflate" carries) of size zero bytes, about 1/160 of
// that: one fixed-Huffman block of a literal 0 and then copies of 258 bytes at distance 1,
// 13 bits each. Made by hand, since Qt offers no streaming compressor and a bomb of a gigabyte
// should not pass through memory whole.
inline QByteArray DeflateBomb(qint64 size)
{
    QByteArray out("\x78\x01", 2);
    quint32 bits = 0;
    int count = 0;
    auto put = [&](quint32 value, int n) { // least significant bit first
        bits |= value << count;
        count += n;
        while (count >= 8) {
            out += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    auto code = [&](quint32 value, int n) { // a Huffman code: its most significant bit first
        quint32 reversed = 0;
        for (int i = 0; i < n; ++i)
            reversed = (reversed << 1) | ((value >> i) & 1);
        put(reversed, n);
    };
    put(1, 1); // the last block
    put(1, 2); // fixed Huffman codes
    code(0x30, 8); // the literal 0
    qint64 left = size - 1;
    out.reserve(qsizetype(size / 150));
    for (; left >= 258; left -= 258) {
        code(0xC5, 8); // length 258 (code 285)
        code(0, 5); // distance 1
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7); // the end of the block
    if (count > 0)
        put(0, 8 - count);
    // Adler-32 of zeros: its low half stays 1, its high half adds 1 per byte.
    const quint32 adler = (quint32(size % 65521) << 16) | 1;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((adler >> shift) & 0xff);
    return out;
}

// The bytes as a gzip stream ("Content-Encoding: gzip"): the deflate data of a zlib stream
// (without its 2 bytes of header and 4 of Adler-32) between gzip's header and its trailer
// (CRC-32 and length). crc: the trailer's CRC-32 of data, or computed where it is -1.
inline QByteArray GzipOf(const QByteArray& zlibStream, qint64 size, qint64 crc)
{
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += zlibStream.mid(2, zlibStream.size() - 6);
    for (int shift = 0; shift < 32; shift += 8)
        out += char((quint32(crc) >> shift) & 0xff);
    for (int shift = 0; shift < 32; shift += 8)
        out += char((quint32(size) >> shift) & 0xff);
    return out;
}

inline QByteArray Gzip(const QByteArray& data)
{
    quint32 crc = 0xffffffff;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return GzipOf(qCompress(data).mid(4), data.size(), ~crc);
}

// DeflateBomb as gzip. Its CRC-32 is not computed (a gigabyte of work): a client that inflates
// it whole finds it wrong, one that cuts it off never reads it.
inline QByteArray GzipBomb(qint64 size)
{
    return GzipOf(DeflateBomb(size), size, 0);
}
