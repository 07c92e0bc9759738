/*
 * Turns file and folder notifications into reports about one file's content. Every notification,
 * and recheck(), restarts the same timer, whose timeout runs look(). That compares the file's stat
 * data, its readability and the hash of its bytes with what was last known, and emits a signal
 * where something new is found. watch() sets the known state first; without it the other calls
 * lead to no look.
 */
#include "dialogs/msgwatch.h"

#include "dialogs/msgfile.h"
#include "types/errors.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <sys/stat.h>

namespace {

QByteArray hashOf(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha1);
}

} // namespace

MessageFileWatch::MessageFileWatch(QObject* parent) : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &MessageFileWatch::look);
}

MessageFileWatch::~MessageFileWatch() = default;

void MessageFileWatch::watch(const QString& path, const QByteArray& content)
{
    stop();
    const QFileInfo info(path);
    m_path = info.absoluteFilePath();
    m_folder = info.absolutePath();
    m_knownHash = hashOf(content);
    m_identity = identityOf(m_path);
    m_state = State::Present;
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &MessageFileWatch::fileNotified);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &MessageFileWatch::folderNotified);
    addPaths();
}

void MessageFileWatch::stop()
{
    // A look still due for the old file must not run against the next one.
    m_quiet.stop();
    delete m_watcher;
    m_watcher = nullptr;
    m_path.clear();
    m_folder.clear();
}

void MessageFileWatch::setKnownContent(const QByteArray& content)
{
    m_knownHash = hashOf(content);
    m_identity = identityOf(m_path);
    m_state = State::Present;
}

void MessageFileWatch::recheck()
{
    if (!isWatching())
        return;
    // Makes look() read the bytes even if the stat data are unchanged.
    m_fileEvent = true;
    m_quiet.start();
}

void MessageFileWatch::fileNotified()
{
    m_fileEvent = true;
    m_quiet.start();
}

void MessageFileWatch::folderNotified()
{
    // m_fileEvent stays as it is, so look() may stop at equal stat data.
    m_quiet.start();
}

// The watcher drops a file that was deleted or renamed away, and cannot watch one that does
// not exist: both paths are added again whenever they exist and are not watched.
void MessageFileWatch::addPaths()
{
    if (!m_watcher)
        return;
    if (!m_watcher->directories().contains(m_folder) && QFileInfo(m_folder).isDir())
        m_watcher->addPath(m_folder);
    if (!m_watcher->files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
}

MessageFileWatch::Identity MessageFileWatch::identityOf(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // Times are in nanoseconds: 2 s and 5 ns give 2000000005. A rewrite of equal size still shows
    // in them.
    return {qint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

void MessageFileWatch::look()
{
    if (!isWatching())
        return;
    addPaths();
    const bool fileEvent = std::exchange(m_fileEvent, false);
    // Taken before the bytes are read, so a write landing in between differs from it at the next
    // look.
    const Identity identity = identityOf(m_path);
    // A busy folder notifies about other files too; those leave this file as it was.
    if (!fileEvent && m_state == State::Present && identity == m_identity)
        return;
    m_identity = identity;

    if (!QFileInfo::exists(m_path)) {
        if (m_state != State::Missing) {
            m_state = State::Missing;
            Q_EMIT fileMissing();
        }
        return;
    }
    QByteArray content;
    try {
        content = readMessageFileBytes(m_path);
    } catch (const EFileError& error) {
        if (m_state != State::Unreadable) {
            m_state = State::Unreadable;
            Q_EMIT fileUnreadable(error.message());
        }
        return;
    }
    // A file that returns with the known bytes becomes Present again without a signal, since the
    // hash was kept meanwhile.
    m_state = State::Present;
    const QByteArray hash = hashOf(content);
    if (hash == m_knownHash)
        return;
    // Stored before the signal, so that a receiver calling setKnownContent has the last word.
    m_knownHash = hash;
    Q_EMIT contentChanged(content);
}
