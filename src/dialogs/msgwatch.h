// Watching one message file for changes made by other programs, without a widget. It rests on
// the system's file notifications (inotify through QFileSystemWatcher): an idle file costs no
// wake-up at all, and a short single-shot timer gathers a burst of notifications (a write in
// several pieces, a truncation and a write) into one look at the file.
//
// The folder is watched too, so that a file replaced by a rename (as editors and scripts save)
// or deleted and made again is found and watched anew. What the watch reports is what changed
// since the content it knows: new content, the file gone, the file unreadable; each state is
// reported once, when it begins, and never again while it lasts.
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

    // How long the watch waits for a burst of notifications to end.
    static constexpr int QuietMs = 150;

Q_SIGNALS:
    void contentChanged(const QByteArray& content);
    void fileMissing();
    void fileUnreadable(const QString& message);

private:
    void fileNotified();
    void folderNotified();
    void look();
    void addPaths();

    enum class State { Present, Missing, Unreadable };
    struct Identity {
        qint64 inode = -1, size = -1, modified = -1, changed = -1;
        bool operator==(const Identity&) const = default;
    };
    static Identity identityOf(const QString& path);

    QFileSystemWatcher* m_watcher = nullptr;
    QTimer m_quiet;
    QString m_path;
    QString m_folder;
    QByteArray m_knownHash;
    Identity m_identity;
    State m_state = State::Present;
    bool m_fileEvent = false; // the file itself was notified, not only its folder
};
