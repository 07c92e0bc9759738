// The fixture of the main window's engine and pacing tests: a fresh main window and settings
// dialog over a fresh INI file, the message list set through the dialog's editor, and the
// ticks of the scroll timer and of the pause timer called directly, one by one.
#pragma once

#include "app/startup.h"
#include "components/hslabel.h"
#include "components/mmtimer.h"
#include "dialogs/pimset.h"
#include "messages/msgfile.h"
#include "settings/inisettings.h"
#include "text/cp932.h"
#include "widgets/application.h"
#include "widgets/panel.h"
#include "widgets/speedbutton.h"
#include "widgets/ttimer.h"
#include "window/pimmain.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <memory>

namespace PimMainTesting {

inline QStringList& errors()
{
    static QStringList list;
    return list;
}

inline void collectError(const QString& message)
{
    errors() << message;
}

struct Edges {
    int left, top, right, bottom;
};

// The settings every test starts from; a test writes what it needs on top of them. The long
// period keeps the real scroll timer from ever delivering a tick while a test drives it.
inline void writeBaseSettings()
{
    WriteSCRINTTIM(5000);
    WriteSCRINTDOT(8);
    WriteSCRLDELAY(0);
    WriteSCRMODE(0);
    WriteSCRRDM(0);
}

inline void createForms()
{
    QFile::remove(IniFileName());
    errors().clear();
    Application::SetErrorSink(collectError);
    writeBaseSettings();
    FormPimMain = new TFormPimMain;
    FormPimSet = new TFormPimSet;
    ConnectForms(*FormPimMain, *FormPimSet);
}

inline void destroyForms()
{
    delete FormPimSet;
    FormPimSet = nullptr;
    delete FormPimMain;
    FormPimMain = nullptr;
    Application::SetErrorSink(nullptr);
    Application::SetTitleNotice({});
    QFile::remove(IniFileName());
}

// Lines separated by "\n", as Shift-JIS bytes.
inline void setMessages(const QByteArray& bytes)
{
    FormPimSet->MemoMsg->setPlainText(messageTextFromBytes(bytes));
}

inline void setMessageLines(const QList<QByteArray>& lines)
{
    setMessages(lines.join('\n'));
}

inline Edges panel()
{
    const TPanel* p = FormPimMain->PanelMsg;
    return {p->x(), p->y(), p->x() + p->width(), p->y() + p->height()};
}

inline void tick(int count = 1)
{
    for (int i = 0; i < count; ++i)
        FormPimMain->MMTimerScrMsgTimer(nullptr, 0);
}

inline void pauseTick(int count = 1)
{
    for (int i = 0; i < count; ++i)
        FormPimMain->TimerLineDelayTimer(nullptr);
}

inline void reset()
{
    FormPimMain->SpeedBtnResetClick(nullptr);
}

inline void startStop()
{
    FormPimMain->SpeedBtnStartStopClic(nullptr);
}

inline bool running()
{
    return FormPimMain->SpeedBtnStartStop->Caption() == QStringLiteral("S&TOP");
}

inline bool scrollTimerOn()
{
    return FormPimMain->MMTimerScrMsg->Enabled() != 0;
}

inline bool pauseTimerOn()
{
    return FormPimMain->TimerLineDelay->Enabled();
}

// Selects a mode as the menu does and leaves the display reset and running.
inline void startInMode(std::int32_t mode)
{
    FormPimMain->Engine.ScrMode = mode;
    FormPimMain->Engine.RandomMode = false;
    reset();
    startStop();
}

inline int rightOf(const THSLabel* label)
{
    return label->Left() + label->Width();
}

// The width of one space in the message font: what an empty auto-size label measures.
inline int spaceWidth()
{
    THSLabel probe;
    probe.SetFont(FormPimMain->LabelMsgStr->Font());
    probe.SetCaption(" ");
    return probe.Width();
}

// The message panel's place in the window, and the panel painted anew there, every widget on it:
// what a tick's partial paint (or its pixels drawn straight onto the window) must match.
inline QRect panelInWindow()
{
    const TPanel* p = FormPimMain->PanelMsg;
    return {p->mapTo(FormPimMain, QPoint()), p->size()};
}

inline QImage repaintedPanel()
{
    return FormPimMain->grab(panelInWindow()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace PimMainTesting
