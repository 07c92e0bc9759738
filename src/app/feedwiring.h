// The feeds at start-up: the display's list is the message file's lines and the feeds'
// headlines as MSGSRC chooses, a FeedService fetches the feeds of the INI file while MSGSRC
// shows them, and the settings dialog's page "ﾌｨｰﾄﾞ" sees their states. With the message file
// alone (MSGSRC 0, the default) no service is made and nothing is fetched.
#pragma once

#include "feeds/headlines.h"

#include <QList>
#include <QObject>

class FeedService;
class TFormPimMain;
class TFormPimSet;

class FeedWiring : public QObject {
    Q_OBJECT
public:
    // Lives as long as the window (its child); list is the window's message list.
    FeedWiring(TFormPimMain& window, TFormPimSet& settings, SourcedMessageList& list);
    // The wiring of a window that ConnectForms connected.
    static FeedWiring* Of(const TFormPimMain& window);

    // What the ticker shows and which feeds are fetched, from the INI file: at start-up and
    // when the settings dialog closes.
    void ApplySettings();
    // New headlines: the display finishes the line it shows (as for a followed file) and goes
    // on with the new list's first line; the same headlines again change nothing.
    void TakeHeadlines(const QList<Headline>& headlines);

    // None until feeds are first shown.
    FeedService* Service() const { return m_service; }

private:
    FeedService& service();
    void sayNotice(const QString& text) const;

    TFormPimMain& m_window;
    TFormPimSet& m_settings;
    SourcedMessageList& m_list;
    FeedService* m_service = nullptr;
};
