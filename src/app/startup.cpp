#include "app/startup.h"

#include "dialogs/documentmessagelist.h"
#include "dialogs/pimabout.h"
#include "dialogs/pimset.h"
#include "pimmain.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <memory>

void CreateForms()
{
    FormPimMain = new TFormPimMain;
    FormPimSet = new TFormPimSet(FormPimMain);
    // The display reads its lines from the editor's document.
    FormPimMain->SetMessageList(
        std::make_unique<DocumentMessageList>(FormPimSet->MemoMsg->document()));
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
