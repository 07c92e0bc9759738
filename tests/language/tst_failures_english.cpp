// The texts of the layers without a widget (failures that end in a box or on standard error,
// the feeds' status texts, following's notices), each made by a real failure: the Japanese as
// designed without a catalogue, English sentences with the English one.
#include "feeds/feedcache.h"
#include "feeds/feedfetch.h"
#include "feeds/feedproxy.h"
#include "feeds/feedreader.h"
#include "language/interfacelanguage.h"
#include "messages/filefollow.h"
#include "messages/msgfile.h"
#include "platform/filewrite.h"
#include "settings/inisettings.h"
#include "types/errors.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

// Names the failures that textOf provokes, one per row of the data table. Each row holds the
// expected Japanese and English text, and the test makes the same failure again under each
// language, so the text is built afresh every time. The helpers below turn the different ways of
// reporting (an exception, a signal, a result's field) into a plain string for comparison.
enum class Failure {
    SaveInMissingFolder,
    SaveOverFolder,
    IniIsFolder,
    ReadFifo,
    SaveOverlongLine,
    ReadOverlongLine,
    FollowedFileBecomesFolder,
    FeedRefused,
    FeedHostUnknown,
    FeedIsHtml,
};

// The expected texts take the system's wording from here, so they follow the locale the test runs
// in instead of fixing one wording for an errno value.
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Only PimError is caught; another exception passes through. The bracketed text for an action that
// succeeds matches no expected text, so the comparison fails and shows why. The other helpers use
// bracketed texts in the same way.
QString thrownBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (const PimError& error) {
        return error.message();
    }
    return QStringLiteral("(nothing thrown)");
}

QString fetched(const QString& address)
{
    QNetworkAccessManager manager;
    // The manager takes ownership of the factory. Since this one reads the environment,
    // initTestCase clears the proxy variables first.
    manager.setProxyFactory(new EnvironmentProxyFactory);
    FeedLimits limits;
    limits.stallMs = 2000;
    limits.transferMs = 5000;
    FeedFetch fetch(&manager, QUrl(address), FeedCopy(), limits);
    // Optional, so that a fetch that finished with an empty state is still told apart from one
    // that never finished.
    std::optional<FetchResult> got;
    QObject::connect(&fetch, &FeedFetch::finished, &fetch,
                     [&](const FetchResult& result) { got = result; });
    fetch.start();
    // Runs the event loop until the result arrives. The 20 seconds lie well above the fetch's
    // limits of 2 and 5 seconds, so those get to act first.
    if (!QTest::qWaitFor([&] { return got.has_value(); }, 20000))
        return QStringLiteral("(never finished)");
    return got->state;
}

// A followed file with a folder put in its place: what following says of it.
QString followNotice(const QString& path)
{
    QFile file(path);
    // "one" with CR and LF makes the 5 bytes checked here.
    if (!file.open(QIODevice::WriteOnly) || file.write("one\r\n") != 5)
        return QStringLiteral("(no file)");
    file.close();
    MessageFileFollow follow;
    QString said;
    QObject::connect(&follow, &MessageFileFollow::noticeChanged, &follow,
                     [&](FollowNotice, const QString& text) { said = text; });
    // The file must still be a regular one while it is loaded and following is switched on; the
    // folder takes its place only afterwards, so the notice comes from following and not from the
    // first load.
    follow.load(path);
    follow.setShownPath(path);
    follow.setFollowing(true);
    if (!QFile::remove(path) || !QDir().mkdir(path))
        return QStringLiteral("(no folder)");
    if (!QTest::qWaitFor([&] { return !said.isEmpty(); }, 20000))
        return QStringLiteral("(nothing said)");
    return said;
}

// One byte over the limit. With the limit of 262,144 that is 262,145 bytes, the number in the
// expected texts; the CR and LF are not counted in it.
QByteArray overlongLine()
{
    return QByteArray(MaxMessageFileLineBytes + 1, 'a') + "\r\n";
}

} // namespace

// Lets Failure be a column of the data table. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Failure)

class TestFailuresEnglish : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made anew for each text, at the same place, so both languages name the same paths.
    QString m_work;
    // Set in initTestCase to a port that was just released, so that a connection to it is refused.
    quint16 m_closedPort = 0;

    // Usable only once initTestCase has set m_work. QTest runs that before the data function,
    // which builds its expected texts with this.
    QString path(const char* name) const { return m_work + QLatin1Char('/') + name; }

    // Makes one failure and returns its text. The work folder is emptied first because this runs
    // three times per row: the folder left at messages.txt by one run, for example, would keep the
    // next from creating the file there.
    QString textOf(Failure failure)
    {
        QDir(m_work).removeRecursively();
        if (!QDir().mkpath(m_work))
            return QStringLiteral("(no folder)");
        switch (failure) {
        case Failure::SaveInMissingFolder:
            // The folder "gone" is not created, so making the file fails with ENOENT, the reason
            // the expected text carries.
            return thrownBy([&] { WriteFileReplacing(path("gone/notes.txt"), "x"); });
        case Failure::SaveOverFolder:
            return thrownBy([&] { WriteFileReplacing(m_work, "x"); });
        case Failure::IniIsFolder: {
            const QString before = IniFileName();
            // The settings file name outlives this call, so it is put back on the way out, after
            // the text to return has been made.
            const auto restore = qScopeGuard([&] { SetIniFileName(before); });
            QDir().mkdir(path("pimmsg.INI"));
            SetIniFileName(path("pimmsg.INI"));
            return thrownBy([] { WriteSCRMODE(2); });
        }
        // Nothing ever opens the FIFO for writing, so a plain blocking open for reading would hang
        // here. The reader has to refuse it by its file type.
        case Failure::ReadFifo:
            ::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600);
            return thrownBy([&] { readMessageFileBytes(path("fifo")); });
        case Failure::SaveOverlongLine:
            // The bytes are handed over directly and no file is made; the path serves for the
            // message.
            return thrownBy([&] { checkSavedMessageFile(path("long.txt"), overlongLine()); });
        case Failure::ReadOverlongLine: {
            QFile file(path("long.txt"));
            if (!file.open(QIODevice::WriteOnly) || file.write(overlongLine()) < 0)
                return QStringLiteral("(no file)");
            // Closing flushes the buffered bytes, so the reader finds the whole line on disk.
            file.close();
            return thrownBy([&] { readMessageFileBytes(path("long.txt")); });
        }
        case Failure::FollowedFileBecomesFolder:
            return followNotice(path("messages.txt"));
        case Failure::FeedRefused:
            return fetched(QStringLiteral("http://127.0.0.1:%1/rss").arg(m_closedPort));
        case Failure::FeedHostUnknown:
            // The top-level name "invalid" is reserved and never resolves, whatever network the
            // test runs on.
            return fetched(QStringLiteral("http://feed.invalid/rss"));
        case Failure::FeedIsHtml:
            // Parsed from memory, without a fetch.
            return ReadFeed("<!DOCTYPE html>\n<html><head><title>News</title></head></html>",
                            "utf-8", 10)
                .error;
        }
        // Reached only by a value outside the enumerators, since every case above returns.
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_work = m_dir.filePath(QStringLiteral("work"));
        // A proxy set in the environment would answer in place of the closed port or the unknown
        // host, and other texts would come out.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                                 "all_proxy", "ALL_PROXY", "HTTP_PROXY"})
            qunsetenv(name);
        // Listening without a given port lets the system pick a free one; after close nothing
        // listens there.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_closedPort = closed.serverPort();
        closed.close();
    }

    void speaksTheInterfaceLanguage_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("japanese");
        QTest::addColumn<QString>("english");

        // Both values go into one arg call, which fills the markers in a single pass: %1 is
        // replaced in both places, and a percent sign in the path is not taken for a marker.
        const QString gone = path("gone/notes.txt");
        QTest::newRow("save into a missing folder")
            << Failure::SaveInMissingFolder
            << QString::fromUtf8("ファイル %1 を保存できません: %1 を作成できません: %2")
                   .arg(gone, reason(ENOENT))
            << QStringLiteral("Cannot save the file %1: Cannot create %1: %2.")
                   .arg(gone, reason(ENOENT));
        QTest::newRow("save over a folder")
            << Failure::SaveOverFolder
            << QString::fromUtf8("ファイル %1 を保存できません: %1 はフォルダです").arg(m_work)
            << QStringLiteral("Cannot save the file %1: %1 is a folder.").arg(m_work);
        const QString ini = path("pimmsg.INI");
        QTest::newRow("settings file is a folder")
            << Failure::IniIsFolder
            << QString::fromUtf8("%1 に書き込めません: %1 はフォルダです").arg(ini)
            << QStringLiteral("Cannot write to %1: %1 is a folder.").arg(ini);
        QTest::newRow("FIFO as the message file")
            << Failure::ReadFifo
            << QString::fromUtf8(
                   "%1 は通常のファイルではないため、メッセージファイルとして読み込めません")
                   .arg(path("fifo"))
            << QStringLiteral("%1 is not a regular file, so it cannot be read as a message file.")
                   .arg(path("fifo"));
        // The verb at the end of the limits' sentences, saving and reading.
        const QString japaneseLine = QString::fromUtf8(
            "ファイル %1 の 1 行目は 262,145 バイトあり、1 行に読み込める長さ (262,144 バイト) "
            "を超えているため%2");
        // The numbers are written out here and in the Japanese text, so a change to
        // MaxMessageFileLineBytes has to be carried over to both.
        const QString englishLine = QStringLiteral(
            "Line 1 of the file %1 has 262,145 bytes, more than a line can hold (262,144 bytes), "
            "so the file cannot be %2.");
        QTest::newRow("overlong line saved")
            << Failure::SaveOverlongLine
            << japaneseLine.arg(path("long.txt"), QString::fromUtf8("保存できません"))
            << englishLine.arg(path("long.txt"), QStringLiteral("saved"));
        QTest::newRow("overlong line read")
            << Failure::ReadOverlongLine
            << japaneseLine.arg(path("long.txt"), QString::fromUtf8("読み込めません"))
            << englishLine.arg(path("long.txt"), QStringLiteral("read"));
        // The reader's sentence and following's own, as one.
        QTest::newRow("followed file becomes a folder")
            << Failure::FollowedFileBecomesFolder
            << QString::fromUtf8("%1 は通常のファイルではないため、メッセージファイルとして読み込め"
                                 "ません。表示中のﾒｯｾｰｼﾞはそのまま残し、読めるようになったら読"
                                 "み直します")
                   .arg(path("messages.txt"))
            << QStringLiteral("%1 is not a regular file, so it cannot be read as a message file. "
                              "The messages shown stay, and the file is read again once it can "
                              "be read.")
                   .arg(path("messages.txt"));
        QTest::newRow("feed refused")
            << Failure::FeedRefused << QString::fromUtf8("接続を拒否されました")
            << QStringLiteral("Connection refused");
        QTest::newRow("feed host unknown")
            << Failure::FeedHostUnknown << QString::fromUtf8("ホスト feed.invalid が見つかりません")
            << QStringLiteral("The host feed.invalid was not found");
        QTest::newRow("feed is a web page")
            << Failure::FeedIsHtml << QString::fromUtf8("フィードではありません (HTML)")
            << QStringLiteral("Not a feed (HTML)");
    }
    // Japanese is checked again after English, to show that switching back takes effect and no
    // English text lingers.
    void speaksTheInterfaceLanguage()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, japanese);
        QFETCH(QString, english);

        QCOMPARE(textOf(failure), japanese);
        QVERIFY(UseInterfaceLanguage(InterfaceLanguage::English));
        // A failing QCOMPARE returns at once, so the guard is what puts Japanese back for the next
        // row.
        const auto back = qScopeGuard([] { UseInterfaceLanguage(InterfaceLanguage::Japanese); });
        QCOMPARE(textOf(failure), english);
        UseInterfaceLanguage(InterfaceLanguage::Japanese);
        QCOMPARE(textOf(failure), japanese);
    }
};

QTEST_GUILESS_MAIN(TestFailuresEnglish)
#include "tst_failures_english.moc"
