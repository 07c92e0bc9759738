// DocumentMessageList: the message editor's document read as the display's lines, one block a
// line, each in Shift-JIS and cut to the longest line the display takes. It reads the document
// each time it is asked, so the display follows the editor at once; a document that is gone
// reads as an empty list.
#pragma once

#include "engine/messagelist.h"

#include <QPointer>
#include <QTextDocument>

class DocumentMessageList : public MessageList {
public:
    explicit DocumentMessageList(QTextDocument* document);

    int MessageCount() const override;
    QByteArray MessageLine(int index) const override;

private:
    QPointer<QTextDocument> m_document;
};
