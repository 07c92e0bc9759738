// The program's three forms, created in their binding order and taken down so that the display
// is stopped before the message list goes, and the program's end from outside its window.
#pragma once

class TFormPimMain;
class TFormPimSet;

// The message list goes to the display, with the feeds' headlines where MSGSRC shows them
// (app/feedwiring.h), and what the settings dialog asks of the display reaches the main window:
// the colours, the message font, the test buttons' reset and start, a followed file's reload.
void ConnectForms(TFormPimMain& window, TFormPimSet& settings);

// FormPimMain (its FormCreate runs while the dialogs do not exist yet), then FormPimSet, whose
// creation fills the message list, connected to it, then AboutBox. The dialogs belong to the main
// window, so they stay in front of it also while it stays on top.
void CreateForms();

// The main window first: its FormDestroy switches the scroll timer off and writes the window's
// placement while the message list still exists. Then whatever is left of the dialogs.
void DestroyForms();

// Ends the program the ordinary way from outside the window (a signal, the session's end):
// an open menu and every modal dialog are closed first, then the main window, whose closing
// ends the event loop.
void CloseMainWindow();
