// The message list of the file's lines and the feeds' headlines.
#include "feeds/headlines.h"

#include <QTest>

class TestHeadlines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sourceReadsAsTheKeySays_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("source");
        QTest::newRow("0 file") << 0 << int(MessageSource::File);
        QTest::newRow("1 feeds") << 1 << int(MessageSource::Feeds);
        QTest::newRow("2 both") << 2 << int(MessageSource::Both);
        QTest::newRow("3 file") << 3 << int(MessageSource::File);
        QTest::newRow("-1 file") << -1 << int(MessageSource::File);
    }
    void sourceReadsAsTheKeySays()
    {
        QFETCH(int, value);
        QFETCH(int, source);
        QCOMPARE(int(MessageSourceFrom(value)), source);
    }
};

QTEST_GUILESS_MAIN(TestHeadlines)
#include "tst_headlines.moc"
