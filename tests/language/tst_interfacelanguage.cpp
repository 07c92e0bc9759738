// Which language the interface speaks for the interface languages the locale lists.
#include "language/interfacelanguage.h"

#include <QTest>

// Checks InterfaceLanguageFor against a table of language lists, without touching the locale of
// the running process. Each row states whether English is expected.
class TstInterfaceLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chosen_data();
    void chosen();
};

void TstInterfaceLanguage::chosen_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    // False stands for every result other than English.
    QTest::addColumn<bool>("english");
    // As Qt lists them from LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
    QTest::newRow("nothing set") << QStringList() << false;
    QTest::newRow("C, POSIX or C.UTF-8") << QStringList {"C"} << false;
    QTest::newRow("POSIX by name") << QStringList {"POSIX"} << false;
    QTest::newRow("ja_JP.UTF-8") << QStringList {"ja-JP", "ja-Jpan-JP", "ja"} << false;
    QTest::newRow("ja alone") << QStringList {"ja", "ja-Jpan-JP", "ja-JP"} << false;
    QTest::newRow("underscore form") << QStringList {"ja_JP"} << false;
    QTest::newRow("en_US.UTF-8") << QStringList {"en-US", "en-Latn-US", "en"} << true;
    QTest::newRow("fr_FR.UTF-8") << QStringList {"fr-FR", "fr-Latn-FR", "fr"} << true;
    QTest::newRow("zh_CN") << QStringList {"zh-CN", "zh-Hans-CN", "zh"} << true;
    // This row and the next hold the same two languages in opposite order: the first one listed
    // decides.
    QTest::newRow("LANGUAGE=ja:en first Japanese") << QStringList {"ja", "en"} << false;
    QTest::newRow("LANGUAGE=en:ja first English") << QStringList {"en", "ja"} << true;
    // Guards against matching on the first letter alone.
    QTest::newRow("Javanese is not Japanese") << QStringList {"jv-ID"} << true;
}

void TstInterfaceLanguage::chosen()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(bool, english);
    // Comparing with English first gives a bool, so the enum needs no metatype to be a column.
    QCOMPARE(InterfaceLanguageFor(uiLanguages) == InterfaceLanguage::English, english);
}

QTEST_GUILESS_MAIN(TstInterfaceLanguage)
#include "tst_interfacelanguage.moc"
