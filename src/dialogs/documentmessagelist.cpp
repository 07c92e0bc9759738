/*
 * Passes each call straight to the msgfile functions and caches nothing; the debug assertions hold
 * callers to the document's own thread, since its blocks are read without a lock.
 */
#include "dialogs/documentmessagelist.h"

#include "dialogs/msgfile.h"

#include <QThread>

DocumentMessageList::DocumentMessageList(QTextDocument* document) : m_document(document) { }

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
    return messageLine(*m_document, index);
}
