// The application object in place of the form library's: the title shown on the taskbar,
// minimising, processing waiting events, and the general error message box. Every exception
// that ends a command is caught centrally (notify() and the timer delivery) and shown in one
// message box; the program goes on. On Linux the taskbar shows the main window's title, so
// the application title is also written to the main window.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>

class QWidget;

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    static TApplication* instance();
};

namespace Application {

// The title derived from the executable's file name ("pimmsg"), until SetTitle changes it.
QString Title();
void SetTitle(const QString& title);
// A state that the main window's title shows after the title, as " [state]", while the program
// has something to say that opens no box (a followed message file gone, for one); empty for
// none. Title() does not carry it.
void SetTitleNotice(const QString& notice);

// The first form created: the taskbar entry carries the title.
QWidget* MainForm();
void SetMainForm(QWidget* form);

void Minimize();
void ProcessMessages();

// Shows the exception's message in the general error box (or on standard error when
// QuietErrors is set or no GUI is running). Must be called on the GUI thread.
void ShowException(const std::exception& error);
void ShowCurrentException(); // inside a catch (...) block

// While one of these lives, error boxes wait: ShowException keeps their messages, and once the
// last one is gone they are shown from the event loop, one after the other. A box then due
// after the main window has closed goes to standard error instead. Start-up uses it, so that
// a nested event loop of a box never runs in the middle of showing the main window.
class DeferredErrorBoxes {
public:
    DeferredErrorBoxes();
    ~DeferredErrorBoxes();
    DeferredErrorBoxes(const DeferredErrorBoxes&) = delete;
    DeferredErrorBoxes& operator=(const DeferredErrorBoxes&) = delete;
};

// Runs a command and shows whatever it throws; returns false when it threw.
template<typename Command> bool Guard(Command&& command)
{
    try {
        command();
        return true;
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

// Tests set this to collect errors instead of opening a modal box.
void SetErrorSink(void (*sink)(const QString& message));

} // namespace Application
