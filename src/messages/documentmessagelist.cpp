/*
 * Serves single lines of a text document on request, encoding a line once and reusing it until the
 * document's change signal resets the kept index.
 */
#include "messages/documentmessagelist.h"

#include "messages/msgfile.h"

#include <QThread>

DocumentMessageList::DocumentMessageList(QTextDocument* document) : m_document(document)
{
    // Any edit, in place or of the whole text, forgets the kept line.
    if (document) {
        m_changed = QObject::connect(document, &QTextDocument::contentsChanged, document,
                                     [this] { m_keptIndex = -1; });
    }
}

DocumentMessageList::~DocumentMessageList()
{
    // The connection's context is the document, which may outlive this object; left connected, the
    // lambda would write through a dangling pointer at the next edit.
    QObject::disconnect(m_changed);
}

int DocumentMessageList::MessageCount() const
{
    if (!m_document)
        return 0;
    Q_ASSERT(QThread::currentThread() == m_document->thread());
    return messageCount(*m_document);
}

QByteArray DocumentMessageList::MessageLine(int index) const
{
    if (!m_document)
        return {};
    Q_ASSERT(QThread::currentThread() == m_document->thread());
    if (index != m_keptIndex) {
        m_keptLine = messageLine(*m_document, index);
        m_keptIndex = index;
    }
    return m_keptLine;
}
