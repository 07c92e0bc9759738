#include "app/startup.h"

#include "app/feedwiring.h"
#include "components/hslabel.h"
#include "dialogs/msgfollow.h"
#include "dialogs/pimabout.h"
#include "dialogs/pimset.h"
#include "messages/documentmessagelist.h"
#include "widgets/application.h"
#include "widgets/panel.h"
#include "window/pimmain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <cstdio>
#include <memory>

namespace {

// A followed file's trouble is said once, without a box: in the window's title, for as long as
// it lasts, and in a line on standard error (the session's log), when it begins and ends.
void showFollowNotice(const QString& program, FollowNotice notice, const QString& text)
{
    QString state;
    if (notice == FollowNotice::Missing)
        state = QCoreApplication::translate("FollowNotice", "ﾒｯｾｰｼﾞﾌｧｲﾙなし");
    else if (notice == FollowNotice::Unreadable)
        state = QCoreApplication::translate("FollowNotice", "ﾒｯｾｰｼﾞﾌｧｲﾙを読めません");
    Application::SetTitleNotice(state);
    if (text.isEmpty())
        return;
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

void ConnectForms(TFormPimMain& window, TFormPimSet& settings)
{
    // The display reads its lines from the editor's document, and the feeds' headlines where
    // MSGSRC shows them.
    auto messages = std::make_unique<SourcedMessageList>(
        std::make_unique<DocumentMessageList>(settings.MemoMsg->document()));
    SourcedMessageList& sourced = *messages;
    window.SetMessageList(std::move(messages));
    (new FeedWiring(window, settings, sourced))->ApplySettings();
    TFormPimMain* main = &window;
    QObject::connect(&settings, &TFormPimSet::windowColorChosen, main,
                     [main](TColor color) { main->SetColor(color); });
    QObject::connect(&settings, &TFormPimSet::buttonBarColorChosen, main,
                     [main](TColor color) { main->PanelTop->SetColor(color); });
    QObject::connect(&settings, &TFormPimSet::messagePanelColorChosen, main,
                     [main](TColor color) { main->PanelMsg->SetColor(color); });
    QObject::connect(&settings, &TFormPimSet::messageFontChosen, main,
                     [main](const TFont& font) { main->SetMessageFont(font); });
    settings.CurrentMessageFont = [shown = QPointer<TFormPimMain>(main)]() -> std::optional<TFont> {
        if (!shown)
            return std::nullopt;
        return shown->LabelMsgStr->Font();
    };

    // The display's own code may throw (a timer the system refuses); an error is shown here,
    // since nothing may be thrown back through a signal. A reset that fails starts nothing.
    TFormPimSet* sender = &settings;
    QObject::connect(&settings, &TFormPimSet::testStarted, main, [main, sender] {
        Application::Guard([main, sender] {
            main->SpeedBtnResetClick(sender);
            main->SpeedBtnStartStopClic(sender);
        });
    });
    QObject::connect(&settings, &TFormPimSet::testEnded, main, [main, sender] {
        Application::Guard([main, sender] { main->SpeedBtnResetClick(sender); });
    });
    QObject::connect(&settings, &TFormPimSet::messagesAboutToReload, main,
                     [main] { Application::Guard([main] { main->BeginMessageReload(); }); });
    QObject::connect(settings.MsgFollower, &MessageFollower::noticeChanged, main,
                     [main](FollowNotice notice, const QString& text) {
                         showFollowNotice(main->SavedTitle, notice, text);
                     });
}

void CreateForms()
{
    FormPimMain = new TFormPimMain;
    FormPimSet = new TFormPimSet(FormPimMain);
    ConnectForms(*FormPimMain, *FormPimSet);
    AboutBox = new TAboutBox(FormPimMain);
}
void DestroyForms()
{
    const QPointer<TFormPimSet> settings = FormPimSet;
    const QPointer<TAboutBox> about = AboutBox;
    delete FormPimMain;
    FormPimMain = nullptr;
    delete about.data();
    delete settings.data();
    FormPimSet = nullptr;
    AboutBox = nullptr;
    Application::SetTitleNotice({});
}

void CloseMainWindow()
{
    // Each close takes the widget off the stack of popups or modal windows; one that refuses
    // to close ends the loop rather than spinning on it.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (!modal->close())
            break;
    }
    if (FormPimMain)
        FormPimMain->close();
}
