// The popup menu's "記事を開く": the line on display may be a feed's headline, whose item the
// user's browser shows. What a feed calls a link comes from a server that is not trusted, so
// only a web address is handed on: never a local file, a script or another program's scheme.

#include "window/pimmain.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

std::function<void(const QUrl& link)> TFormPimMain::OpenLinkAnswer;

namespace {

QUrl openableLink(const QString& text)
{
    if (text.isEmpty())
        return {};
    QUrl link(text, QUrl::StrictMode);
    const QString scheme = link.scheme();
    if (!link.isValid() || link.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return link;
}

} // namespace

void TFormPimMain::ShowOpenLinkItem(bool shown)
{
    const QList<QAction*> items = PopupMenu1->actions();
    if (shown == items.contains(ItemOpenLink))
        return;
    if (!shown) {
        PopupMenu1->removeAction(ItemOpenLink);
        return;
    }
    const qsizetype reset = items.indexOf(ItemScrReset);
    PopupMenu1->insertAction(reset + 1 < items.size() ? items[reset + 1] : nullptr, ItemOpenLink);
}

void TFormPimMain::EnableOpenLink()
{
    ItemOpenLink->setEnabled(!openableLink(Engine.LineLink()).isEmpty());
}

void TFormPimMain::ItemOpenLinkClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    const QUrl link = openableLink(Engine.LineLink());
    if (link.isEmpty())
        return;
    if (OpenLinkAnswer)
        OpenLinkAnswer(link);
    else
        QDesktopServices::openUrl(link);
}
