/*
 * Keeps an exception from an event handler from ending the program, and holds the application-wide
 * title, main form and error output. What notify catches goes to ShowCurrentException, which
 * rethrows it to learn its type, and on to ShowException, which picks one outlet: the installed
 * sink, stderr or a message box. Title and main form may be set in either order, since each setter
 * puts the title on the window.
 */
#include "platform/application.h"

#include "platform/errors.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <cstdio>

namespace {

QString g_title;
// Kept apart from the text, so a title set to an empty string stays empty instead of falling back
// to the file name.
bool g_titleSet = false;
// Turns null when the form is destroyed, so the checks before its use also cover a form already
// gone.
QPointer<QWidget> g_mainForm;
void (*g_errorSink)(const QString&) = nullptr;

QString messageOf(const std::exception& error)
{
    if (auto* pimError = dynamic_cast<const PimError*>(&error))
        return pimError->message();
    return QString::fromLocal8Bit(error.what());
}

void printToStderr(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { }

TApplication::~TApplication() = default;

// An exception must not unwind through Qt's event loop: whatever a command throws ends that
// command here, is shown once, and the program goes on.
bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Application::ShowCurrentException();
        return false;
    }
}

TApplication* TApplication::instance()
{
    return dynamic_cast<TApplication*>(QCoreApplication::instance());
}

namespace Application {

QString Title()
{
    if (!g_titleSet) {
        // Derived from the executable's file name, as the form library does by default.
        const QString path
            = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
        return path.isEmpty() ? QStringLiteral("pimmsg") : QFileInfo(path).completeBaseName();
    }
    return g_title;
}

void SetTitle(const QString& title)
{
    g_title = title;
    g_titleSet = true;
    if (g_mainForm)
        g_mainForm->setWindowTitle(title);
}

QWidget* MainForm()
{
    return g_mainForm;
}

void SetMainForm(QWidget* form)
{
    g_mainForm = form;
    if (form)
        form->setWindowTitle(Title());
}

void Minimize()
{
    if (g_mainForm)
        g_mainForm->showMinimized();
}

void ProcessMessages()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ShowException(const std::exception& error)
{
    QString message = messageOf(error);
    if (g_errorSink) {
        g_errorSink(message);
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        printToStderr(message);
        return;
    }
    // The sink and stderr get the text unchanged; for the box "Disk full" becomes "Disk full.",
    // and an empty text stays empty.
    if (!message.isEmpty() && !message.endsWith(u'.') && !message.endsWith(u'。'))
        message += u'.';
    QMessageBox::critical(QApplication::activeWindow(), Title(), message);
}

void ShowCurrentException()
{
    try {
        // Needs an exception being handled: outside a catch block this calls std::terminate.
        throw;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(PimError(QStringLiteral("不明なエラーが発生しました")));
    }
}

void SetErrorSink(void (*sink)(const QString& message))
{
    g_errorSink = sink;
}

} // namespace Application
