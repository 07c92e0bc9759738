// MessageList: the lines the display shows, as the scroll engine reads them: how many there are
// and the one at an index, in Shift-JIS. The engine keeps no copy and asks again each time it
// needs a line, so an edit of the list shows at once.
#pragma once

#include <QByteArray>
#include <QString>

class MessageList {
public:
    MessageList() = default;
    virtual ~MessageList() = default;
    MessageList(const MessageList&) = delete;
    MessageList& operator=(const MessageList&) = delete;

    virtual int MessageCount() const = 0;
    // An index outside the list gives an empty line.
    virtual QByteArray MessageLine(int index) const = 0;
    // The address the line at an index links to (a feed's item), empty for none.
    virtual QString MessageLink(int index) const
    {
        Q_UNUSED(index);
        return {};
    }
};
