/*
 * Turns exceptions into messages for the user and keeps the main window's title in step with the
 * application's. A throw caught in notify() goes through ShowCurrentException() to
 * ShowException(), which either queues the text or hands it to showBox(). The queue is emptied by
 * showDeferred(), which the last DeferredErrorBoxes to go posts to the event loop. Title, main
 * form, sink and queue are plain file-level variables without a lock, so they belong to the GUI
 * thread.
 */
#include "widgets/application.h"

#include "types/errors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStringList>
#include <QWidget>
#include <cstdio>

namespace {

QString g_title;
bool g_titleSet = false;
QString g_titleNotice;
// Becomes null by itself when the form is destroyed, so a null test is enough before each use.
QPointer<QWidget> g_mainForm;
void (*g_errorSink)(const QString&) = nullptr;
int g_deferring = 0;
bool g_showingDeferred = false;
QStringList g_deferred;

QString messageOf(const std::exception& error)
{
    // A PimError carries its text as a QString, which spares it the trip through the local 8-bit
    // encoding that what() needs.
    if (auto* pimError = dynamic_cast<const PimError*>(&error))
        return pimError->message();
    return QString::fromLocal8Bit(error.what());
}

void printToStderr(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString shownTitle()
{
    const QString title = Application::Title();
    return g_titleNotice.isEmpty() ? title : title + QStringLiteral(" [%1]").arg(g_titleNotice);
}

void showBox(QString message)
{
    // The sink gets the message as thrown, before a full stop is added below.
    if (g_errorSink) {
        g_errorSink(message);
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        printToStderr(message);
        return;
    }
    if (!message.isEmpty() && !message.endsWith(u'.') && !message.endsWith(u'。'))
        message += u'.';
    QWidget* parent = QApplication::activeWindow();
    if (!parent && g_mainForm && g_mainForm->isVisible())
        parent = g_mainForm;
    QMessageBox::critical(parent, Application::Title(), message);
}

// One box at a time: the next is taken only once the box before it has closed.
void showDeferred()
{
    if (g_showingDeferred)
        return;
    // A box runs its own event loop, where a second queued call can arrive; it returns at once,
    // and this loop picks up whatever was added meanwhile.
    const QScopedValueRollback showing(g_showingDeferred, true);
    // The count is read again each round: if deferring starts while a box is open, the rest waits
    // for the next queued call.
    while (g_deferring == 0 && !g_deferred.isEmpty()) {
        const QString message = g_deferred.takeFirst();
        if (g_mainForm && !g_mainForm->isVisible())
            printToStderr(message);
        else
            showBox(message);
    }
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
        // Only the last suffix is dropped: "a.b.c" gives "a.b".
        return path.isEmpty() ? QStringLiteral("pimmsg") : QFileInfo(path).completeBaseName();
    }
    return g_title;
}

void SetTitle(const QString& title)
{
    g_title = title;
    g_titleSet = true;
    if (g_mainForm)
        g_mainForm->setWindowTitle(shownTitle());
}

void SetTitleNotice(const QString& notice)
{
    g_titleNotice = notice;
    if (g_mainForm)
        g_mainForm->setWindowTitle(shownTitle());
}

QWidget* MainForm()
{
    return g_mainForm;
}

void SetMainForm(QWidget* form)
{
    g_mainForm = form;
    if (form)
        form->setWindowTitle(shownTitle());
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

DeferredErrorBoxes::DeferredErrorBoxes()
{
    ++g_deferring;
}

DeferredErrorBoxes::~DeferredErrorBoxes()
{
    // With two objects alive, the first to go leaves the count at 1 and shows nothing.
    if (--g_deferring > 0 || g_deferred.isEmpty())
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, showDeferred, Qt::QueuedConnection);
    else
        showDeferred();
}

void ShowException(const std::exception& error)
{
    const QString message = messageOf(error);
    if (g_deferring > 0) {
        g_deferred << message;
        return;
    }
    showBox(message);
}

void ShowCurrentException()
{
    try {
        // Rethrows the exception being handled to learn its type; with none active, this would end
        // the program.
        throw;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(
            PimError(QCoreApplication::translate("Application", "不明なエラーが発生しました")));
    }
}

void SetErrorSink(void (*sink)(const QString& message))
{
    g_errorSink = sink;
}

} // namespace Application
