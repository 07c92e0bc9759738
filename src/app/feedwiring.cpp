/*
 * Carries the INI file's feed settings to a feed service made on demand, and the service's
 * headlines back to the window's message list. ApplySettings switches the list's source and passes
 * on changed options; the service's signals then lead to TakeHeadlines, the dialog's status page
 * and standard error. Where the lines on display are about to change, the window is told of the
 * reload before the list is touched.
 */
#include "app/feedwiring.h"

#include "dialogs/pimset.h"
#include "feeds/feedservice.h"
#include "settings/inisettings.h"
#include "window/pimmain.h"

#include <QPointer>
#include <algorithm>
#include <cstdio>

namespace {

bool sameOptions(const FeedOptions& a, const FeedOptions& b)
{
    return a.addresses == b.addresses && a.minutes == b.minutes && a.itemsPerFeed == b.itemsPerFeed
        && a.withFeedTitle == b.withFeedTitle;
}

bool sameHeadlines(const QList<Headline>& a, const QList<Headline>& b)
{
    // Order counts, and passing both ends makes lists of different length unequal instead of
    // reading past the shorter one.
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const Headline& x, const Headline& y) { return x.text == y.text && x.link == y.link; });
}

} // namespace

FeedWiring::FeedWiring(TFormPimMain& window, TFormPimSet& settings, SourcedMessageList& list)
    : QObject(&window), m_window(window), m_settings(settings), m_list(list)
{
    // Of() finds the wiring by this name among the window's direct children, so the two strings
    // must match.
    setObjectName(QStringLiteral("FeedWiring"));
    // The guarded pointer yields an empty list once the wiring is gone, as does a service not yet
    // made.
    settings.CurrentFeedStatuses = [wiring = QPointer<FeedWiring>(this)] {
        return wiring && wiring->m_service ? wiring->m_service->statuses() : QList<FeedStatus>();
    };
    connect(&settings, &TFormPimSet::feedSettingsWritten, this, &FeedWiring::ApplySettings);
}

FeedWiring* FeedWiring::Of(const TFormPimMain& window)
{
    return window.findChild<FeedWiring*>(QStringLiteral("FeedWiring"), Qt::FindDirectChildrenOnly);
}

FeedService& FeedWiring::service()
{
    if (!m_service) {
        m_service = new FeedService(FeedService::FeedCacheFolder(), this);
        connect(m_service, &FeedService::headlinesChanged, this,
                [this] { TakeHeadlines(m_service->headlines()); });
        connect(m_service, &FeedService::statusChanged, this,
                [this] { m_settings.TabSheetFeed->ShowStatuses(m_service->statuses()); });
        connect(m_service, &FeedService::notice, this, &FeedWiring::sayNotice);
    }
    return *m_service;
}

void FeedWiring::ApplySettings()
{
    const MessageSource source = MessageSourceFrom(ReadMSGSRC());
    FeedOptions options;
    // For the file alone the options keep their defaults; their empty address list is what reaches
    // a service already running.
    if (source != MessageSource::File) {
        options.addresses = ReadFEEDURLS();
        options.minutes = ReadFEEDMIN();
        options.itemsPerFeed = ReadFEEDITEMS();
        options.withFeedTitle = ReadFEEDTITLE() == 1;
    }
    if (source != m_list.source()) {
        m_window.BeginMessageReload();
        m_list.setSource(source);
    }
    m_window.ShowOpenLinkItem(source != MessageSource::File);
    // The file alone needs no service; one that fetched before stops.
    if (!m_service && options.addresses.isEmpty())
        return;
    // The first call with addresses makes the service here; equal options are not set again.
    if (!sameOptions(service().options(), options))
        service().setOptions(options);
}

void FeedWiring::TakeHeadlines(const QList<Headline>& headlines)
{
    if (sameHeadlines(headlines, m_list.headlines()))
        return;
    // While only the file is shown, new headlines are stored without interrupting the display.
    if (m_list.source() != MessageSource::File)
        m_window.BeginMessageReload();
    m_list.setHeadlines(headlines);
}

// As a followed file's trouble: one line for the session's log.
void FeedWiring::sayNotice(const QString& text) const
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(m_window.SavedTitle),
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
}
