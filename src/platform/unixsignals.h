// Turns the signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) into a call on the GUI
// thread. The signal handler only writes the signal's number into a pipe, which is all it may
// safely do; a socket notifier reads the pipe in the event loop and calls the handler there,
// so the program can close its window the ordinary way. One watcher at a time.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

class UnixSignalWatcher : public QObject {
public:
    explicit UnixSignalWatcher(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    // Puts the previous signal handlers back.
    ~UnixSignalWatcher() override;

private:
    void readPipe();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
