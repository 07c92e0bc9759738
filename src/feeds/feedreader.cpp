#include "feeds/feedreader.h"

#include "feeds/feeddate.h"
#include "feeds/feedmarkup.h"
#include "feeds/feedtext.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

const QString AtomNamespace = QStringLiteral("http://www.w3.org/2005/Atom");
const QString RdfNamespace = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString Rss10Namespace = QStringLiteral("http://purl.org/rss/1.0/");
const QString Rss090Namespace = QStringLiteral("http://my.netscape.com/rdf/simple/0.9/");
const QString DcNamespace = QStringLiteral("http://purl.org/dc/elements/1.1/");

// No feed declares entities for its headlines, and the parser's limit bounds one expansion but
// not a million references to one entity of a few thousand characters: a feed that declares
// any is refused before its first element. What is left is kept small all the same.
constexpr int EntityExpansionLimit = 64;

QString emptyFeedText()
{
    return QCoreApplication::translate("FeedReader", "フィードが空です");
}

QString notFeedText()
{
    return QCoreApplication::translate("FeedReader", "フィードではありません");
}

QString htmlPageText()
{
    return QCoreApplication::translate("FeedReader", "フィードではありません (HTML)");
}

QString brokenXmlText(qint64 line)
{
    return QCoreApplication::translate("FeedReader", "XMLが壊れています (行 %1)").arg(line);
}

QString entityText()
{
    return QCoreApplication::translate("FeedReader", "エンティティ宣言があるため読みません");
}

QString noItemText()
{
    return QCoreApplication::translate("FeedReader", "記事がありません");
}

// HTML's named references, which feeds use as if XML had them ("&nbsp;"): one character each,
// never anything fetched.
class HtmlEntities : public QXmlStreamEntityResolver {
public:
    QString resolveUndeclaredEntity(const QString& name) override
    {
        const char16_t ch = HtmlEntityCharacter(name);
        return ch ? QString(QChar(ch)) : QString();
    }
};

bool looksLikeHtml(QStringView text)
{
    const QStringView head = text.left(1024).trimmed();
    return head.startsWith(u"<!doctype html", Qt::CaseInsensitive)
        || head.startsWith(u"<html", Qt::CaseInsensitive)
        || head.contains(u"<html", Qt::CaseInsensitive);
}

enum class Format { Rss, Rdf, Atom };

class FeedParser {
public:
    FeedParser(const QString& text, int maxItems) : m_xml(text), m_maxItems(maxItems)
    {
        m_xml.setEntityResolver(&m_entities);
        m_xml.setEntityExpansionLimit(EntityExpansionLimit);
    }

    FeedRead read(QStringView text)
    {
        FeedRead result;
        if (!readRoot()) {
            result.error = m_error.isEmpty() ? whyNoRoot(text) : m_error;
            return result;
        }
        readChildren(0);
        // XML that breaks after the items asked for (while a missing title is looked for) is
        // never a reason to refuse them.
        if (m_xml.hasError() && m_content.items.size() < m_maxItems)
            result.error = brokenXmlText(m_xml.lineNumber());
        else if (m_itemsSeen == 0 && m_maxItems > 0)
            result.error = noItemText();
        else
            result.content = std::move(m_content);
        return result;
    }

private:
    // The XML ended or broke before its first element.
    QString whyNoRoot(QStringView text) const
    {
        if (looksLikeHtml(text))
            return htmlPageText();
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return emptyFeedText(); // a declaration, a comment, nothing more
        return brokenXmlText(m_xml.lineNumber());
    }

    // Up to the root element: false with m_error set when this is no feed, with it empty when
    // the XML broke before.
    bool readRoot()
    {
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::DTD
                && (!m_xml.entityDeclarations().isEmpty() || m_xml.text().contains(u"<!ENTITY"))) {
                m_error = entityText();
                return false;
            }
            if (token == QXmlStreamReader::StartElement)
                return takeFormat();
        }
        return false;
    }

    bool takeFormat()
    {
        const QStringView name = m_xml.name();
        if (name == u"rss" && m_xml.namespaceUri().isEmpty()) {
            m_format = Format::Rss;
        } else if (name == u"RDF" && m_xml.namespaceUri() == RdfNamespace) {
            m_format = Format::Rdf;
        } else if (name == u"feed") {
            m_format = Format::Atom;
            m_ownNamespace = m_xml.namespaceUri().toString();
        } else {
            m_error
                = name.compare(u"html", Qt::CaseInsensitive) == 0 ? htmlPageText() : notFeedText();
            return false;
        }
        return true;
    }

    bool enough() const { return m_content.items.size() >= m_maxItems && m_haveTitle; }

    bool own() const
    {
        const QStringView ns = m_xml.namespaceUri();
        switch (m_format) {
        case Format::Rss:
            return ns.isEmpty();
        case Format::Rdf:
            return ns == Rss10Namespace || ns == Rss090Namespace || ns.isEmpty();
        case Format::Atom:
            return ns == m_ownNamespace;
        }
        return false;
    }

    bool isItem() const
    {
        return own() && m_xml.name() == (m_format == Format::Atom ? u"entry" : u"item");
    }

    // The feed's title is the channel's in RSS (level 1) and the root's child in Atom.
    bool isFeedTitle(int level) const
    {
        return own() && m_xml.name() == u"title" && level == (m_format == Format::Atom ? 0 : 1);
    }

    // The children of the root (level 0) or of RSS's channel (level 1), until the feed's title
    // and enough items are taken.
    void readChildren(int level)
    {
        while (!enough() && m_xml.readNextStartElement()) {
            if (isItem()) {
                ++m_itemsSeen;
                if (m_content.items.size() >= m_maxItems) {
                    m_xml.skipCurrentElement();
                    continue;
                }
                FeedItem item = readItem();
                if (m_xml.hasError())
                    return; // an item the XML broke in is not one
                m_content.items.append(std::move(item));
            } else if (isFeedTitle(level) && !m_haveTitle) {
                m_content.title = readTitle();
                m_haveTitle = true;
            } else if (level == 0 && m_format != Format::Atom && own()
                       && m_xml.name() == u"channel") {
                readChildren(1);
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

    QString readTitle()
    {
        if (m_format != Format::Atom)
            return PlainTitleCut(readText(), MaxTitleUnits);
        const QStringView type = m_xml.attributes().value(QLatin1String("type"));
        const bool html = type == u"html" || type == u"text/html"
            || m_xml.attributes().value(QLatin1String("mode")) == u"escaped";
        const QString text = readText();
        return html ? PlainTitleCut(text, MaxTitleUnits) : OneLine(text);
    }

    // An element's text, that of its children included (a title of XHTML, a stray tag).
    QString readText() { return m_xml.readElementText(QXmlStreamReader::IncludeChildElements); }

    struct ItemFields {
        QString link;
        QString permalink; // RSS's guid, unless it says it is none
        QDateTime date; // pubDate, Atom's published
        QDateTime otherDate; // dc:date, Atom's updated
    };

    FeedItem readItem()
    {
        FeedItem item;
        ItemFields fields;
        while (m_xml.readNextStartElement()) {
            if (own() && m_xml.name() == u"title" && item.title.isEmpty())
                item.title = readTitle();
            else
                readItemField(fields);
        }
        item.link = !fields.link.isEmpty() ? fields.link : fields.permalink;
        item.date = fields.date.isValid() ? fields.date : fields.otherDate;
        return item;
    }

    void readItemField(ItemFields& fields)
    {
        if (m_xml.namespaceUri() == DcNamespace && m_xml.name() == u"date")
            fields.otherDate = dateOf(readText(), false);
        else if (!own() || !readOwnField(fields))
            m_xml.skipCurrentElement();
    }

    // An element of the feed's own namespace, read when it is a field of the item; false
    // (nothing read) otherwise.
    bool readOwnField(ItemFields& fields)
    {
        const QStringView name = m_xml.name();
        if (name == u"link" && m_format == Format::Atom) {
            const QStringView rel = m_xml.attributes().value(QLatin1String("rel"));
            if (fields.link.isEmpty() && (rel.isEmpty() || rel == u"alternate"))
                fields.link = m_xml.attributes().value(QLatin1String("href")).trimmed().toString();
            m_xml.skipCurrentElement();
        } else if (name == u"link") {
            const QString link = readText().trimmed();
            if (fields.link.isEmpty())
                fields.link = link;
        } else if (name == u"guid" && m_format == Format::Rss) {
            const bool permalink
                = m_xml.attributes().value(QLatin1String("isPermaLink")) != u"false";
            const QString guid = readText().trimmed();
            if (permalink && fields.permalink.isEmpty())
                fields.permalink = guid;
        } else if (name == u"pubDate" || name == u"published" || name == u"issued") {
            fields.date = dateOf(readText(), name == u"pubDate");
        } else if (name == u"updated" || name == u"modified") {
            fields.otherDate = dateOf(readText(), false);
        } else {
            return false;
        }
        return true;
    }

    // A date in its element's form, or in the other one: feeds mix them up.
    static QDateTime dateOf(const QString& text, bool rfc822)
    {
        QDateTime date = rfc822 ? FeedDateFromRfc822(text) : FeedDateFromIso8601(text);
        if (!date.isValid())
            date = rfc822 ? FeedDateFromIso8601(text) : FeedDateFromRfc822(text);
        return date;
    }

    QXmlStreamReader m_xml;
    HtmlEntities m_entities;
    const int m_maxItems;
    Format m_format = Format::Rss;
    QString m_ownNamespace;
    FeedContent m_content;
    bool m_haveTitle = false;
    int m_itemsSeen = 0;
    QString m_error;
};

} // namespace

FeedRead ReadFeed(const QByteArray& bytes, const QByteArray& charset, int maxItems)
{
    const QString text = DecodeFeedBytes(bytes, DetectFeedCharset(bytes, charset));
    if (std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isSpace(); }))
        return {{}, emptyFeedText()};
    FeedParser parser(text, maxItems);
    return parser.read(text);
}

QString PlainTitle(QStringView markup)
{
    return PlainTitleCut(markup, markup.size());
}
