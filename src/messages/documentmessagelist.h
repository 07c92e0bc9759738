// DocumentMessageList: the message editor's document read as the display's lines, one block a
// line, each in Shift-JIS and cut to the longest line the display takes. It reads the document
// each time it is asked, so the display follows the editor at once; a document that is gone
// reads as an empty list. The line read last is kept until the document changes: the display
// asks for the same line at every character it takes.
#pragma once

#include "engine/messagelist.h"

#include <QPointer>
#include <QTextDocument>

class DocumentMessageList : public MessageList {
public:
    explicit DocumentMessageList(QTextDocument* document);
    ~DocumentMessageList() override;

    int MessageCount() const override;
    QByteArray MessageLine(int index) const override;

private:
    QPointer<QTextDocument> m_document;
    QMetaObject::Connection m_changed;
    mutable int m_keptIndex = -1; // -1: none kept
    mutable QByteArray m_keptLine;
};
