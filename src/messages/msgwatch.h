// Watching one message file for changes made by other programs, without a widget. It rests on
// the system's file notifications (inotify through QFileSystemWatcher): an idle file costs no
// wake-up at all, and a short single-shot timer gathers a burst of notifications (a write in
// several pieces, a truncation and a write) into one look at the file. A file written more
// often than that interval is still looked at once within MaxWaitMs of a burst's first change.
//
// The folder is watched too, so that a file replaced by a rename (as editors and scripts save)
// or deleted and made again is found and watched anew. What the watch reports is what changed
// since the content it knows: new content, the file gone, the file unreadable, the file back.
// A trouble is reported once, when it begins, and lasts until the file has stayed in its place
// and readable for SettleMs: a file deleted and made again over and over is one trouble. Its
// content is reported as soon as it can be read, trouble or not.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QFileSystemWatcher;

class MessageFileWatch : public QObject {
    Q_OBJECT
public:
    explicit MessageFileWatch(QObject* parent = nullptr);
    ~MessageFileWatch() override;

    // Watches the file whose content is known to be these bytes; replaces any earlier watch.
    void watch(const QString& path, const QByteArray& content);
    void stop();
    bool isWatching() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }

    // The content now known (after a save, or after taking the file's text): a change to
    // exactly these bytes is no change.
    void setKnownContent(const QByteArray& content);

    // Looks at the file again after the quiet interval, as a notification would.
    void recheck();

    // How long the watch waits for a burst of notifications to end, and how long at most from
    // a burst's first notification, so that a file that keeps changing is read meanwhile.
    static constexpr int QuietMs = 150;
    static constexpr int MaxWaitMs = 900;
    // How long a file that was gone or unreadable must stay back before its trouble is over.
    static constexpr int SettleMs = 2000;

Q_SIGNALS:
    void contentChanged(const QByteArray& content);
    void fileMissing();
    void fileUnreadable(const QString& message);
    // The trouble reported last is over: the file has been back for SettleMs.
    void fileBack();

private:
    void fileNotified();
    void folderNotified();
    void notified();
    void look();
    void lookPresent();
    void settled();
    void addPaths();
    bool fileInPlace() const;

    enum class State { Present, Missing, Unreadable };
    struct Identity {
        qint64 inode = -1, size = -1, modified = -1, changed = -1;
        bool operator==(const Identity&) const = default;
    };
    static Identity identityOf(const QString& path);

    QFileSystemWatcher* m_watcher = nullptr;
    QTimer m_quiet;
    QTimer m_maxWait;
    QTimer m_settle;
    QString m_path;
    QString m_folder;
    QByteArray m_knownHash;
    Identity m_identity;
    State m_state = State::Present; // the trouble reported last, until it settles
    bool m_fileEvent = false; // the file itself was notified, not only its folder
};
