// The English catalogue against the program's texts, as lupdate finds them in src/: every text
// is in the catalogue and translated, nothing is left over, and each translation keeps what the
// program fills in or acts on (the placeholders, the accelerator).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// One entry of a translation file, as readCatalogue fills it. The tests let lupdate refresh a
// private copy of the catalogue, then judge that copy: lupdate's report gives the counts of new
// and dropped texts, and the entries read back show whether each text is translated. An empty type
// marks a finished entry.
struct Message {
    QString context;
    QString source;
    QString translation;
    QString type; // lupdate's: "unfinished", "vanished", "obsolete", or none
};

// Walks the XML once. A name element sets the context for the messages after it until the next
// name. A file that can't be opened or parsed gives an empty list, and so does a translation with
// child elements, because readElementText raises an error on them.
QList<Message> readCatalogue(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QList<Message> messages;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            messages.append({context, {}, {}, {}});
        } else if (xml.name() == QLatin1String("source") && !messages.isEmpty()) {
            messages.last().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") && !messages.isEmpty()) {
            // The type must be read first: readElementText moves the reader on to the end tag,
            // where the attributes are gone.
            messages.last().type = xml.attributes().value(QLatin1String("type")).toString();
            messages.last().translation = xml.readElementText();
        }
    }
    return xml.hasError() ? QList<Message> {} : messages;
}

// A set, so order and repetition don't count: "%1 of %2" and "%2: %1, %1" both give {%1, %2}.
QSet<QString> placeholders(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    QSet<QString> found;
    for (const QRegularExpressionMatch& match : marker.globalMatch(text))
        found.insert(match.captured());
    return found;
}

// A doubled ampersand is a literal one and must not count: "&Save && quit" has three ampersands
// and one pair, so 3 - 2 = 1.
int accelerators(const QString& text)
{
    return int(text.count(QLatin1Char('&')) - 2 * text.count(QLatin1String("&&")));
}

} // namespace

class TstCatalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyTextIsInIt();
    void everyTextIsTranslated();

private:
    QTemporaryDir m_folder;
    QString m_updated;
    QString m_report;
};

// lupdate brings a copy of the catalogue up to date, as the build's target does.
void TstCatalogue::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_updated = m_folder.filePath(QStringLiteral("pimmsg_en.ts"));
    QVERIFY(QFile::copy(QStringLiteral(PIMMSG_CATALOGUE), m_updated));
    // The copy takes over the permissions of the original, which may be read-only, and lupdate has
    // to write to it.
    QFile::setPermissions(m_updated, QFile::ReadOwner | QFile::WriteOwner);
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // With -no-obsolete, texts gone from the sources are dropped from the copy, so only the report
    // can still tell of them.
    lupdate.start(QStringLiteral(PIMMSG_LUPDATE),
                  {QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("-no-obsolete"), QStringLiteral(PIMMSG_SOURCES),
                   QStringLiteral("-ts"), m_updated});
    QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
    m_report = QString::fromUtf8(lupdate.readAll());
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             qPrintable(m_report));
}

// No text of the program is missing from the catalogue, and none is there that the program
// no longer has.
void TstCatalogue::everyTextIsInIt()
{
    static const QRegularExpression found(QStringLiteral(
        "Found (\\d+) source text\\(s\\) \\((\\d+) new and (\\d+) already existing\\)"));
    const QRegularExpressionMatch counts = found.match(m_report);
    QVERIFY2(counts.hasMatch(), qPrintable(m_report));
    // A run that found no texts at all would also report 0 new ones and pass the check below.
    QVERIFY2(counts.captured(1).toInt() > 0, qPrintable(m_report));
    QStringList added;
    // This list only explains a failure; the verdict rests on lupdate's own count of new texts.
    for (const Message& message : readCatalogue(m_updated)) {
        if (message.type == QLatin1String("unfinished") && message.translation.isEmpty())
            added += message.context + QStringLiteral(": ") + message.source;
    }
    QVERIFY2(counts.captured(2).toInt() == 0,
             qPrintable(QStringLiteral("not in the catalogue:\n") + added.join(QLatin1Char('\n'))));
    QVERIFY2(!m_report.contains(QLatin1String("obsolete")), qPrintable(m_report));
}

void TstCatalogue::everyTextIsTranslated()
{
    const QList<Message> messages = readCatalogue(m_updated);
    // An unreadable catalogue gives an empty list, which would otherwise pass as faultless.
    QVERIFY(!messages.isEmpty());
    QStringList faults;
    // Faults are gathered over the whole catalogue, so one run names them all, but each message
    // reports just the first that applies.
    for (const Message& message : messages) {
        const QString where
            = message.context + QStringLiteral(": \"") + message.source + QStringLiteral("\": ");
        if (!message.type.isEmpty())
            faults += where + message.type;
        else if (message.translation.trimmed().isEmpty())
            faults += where + QStringLiteral("empty");
        else if (message.translation == message.source)
            faults += where + QStringLiteral("the Japanese itself");
        else if (placeholders(message.translation) != placeholders(message.source))
            faults
                += where + QStringLiteral("other placeholders in \"%1\"").arg(message.translation);
        else if (accelerators(message.translation) != accelerators(message.source))
            faults
                += where + QStringLiteral("other accelerators in \"%1\"").arg(message.translation);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstCatalogue)
#include "tst_catalogue.moc"
