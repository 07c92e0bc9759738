#include "messages/msgwatch.h"

#include "messages/msgfile.h"
#include "platform/filename.h"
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
    m_maxWait.setSingleShot(true);
    m_maxWait.setInterval(MaxWaitMs);
    connect(&m_maxWait, &QTimer::timeout, this, &MessageFileWatch::look);
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &MessageFileWatch::settled);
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
    m_quiet.stop();
    m_maxWait.stop();
    m_settle.stop();
    delete m_watcher;
    m_watcher = nullptr;
    m_path.clear();
    m_folder.clear();
}

void MessageFileWatch::setKnownContent(const QByteArray& content)
{
    m_knownHash = hashOf(content);
    m_identity = identityOf(m_path);
    m_settle.stop();
    // The file was just written: whatever trouble it had is over.
    if (std::exchange(m_state, State::Present) != State::Present)
        Q_EMIT fileBack();
}

void MessageFileWatch::recheck()
{
    if (!isWatching())
        return;
    m_fileEvent = true;
    notified();
}

void MessageFileWatch::fileNotified()
{
    m_fileEvent = true;
    notified();
}

void MessageFileWatch::folderNotified()
{
    notified();
}

// Each notification puts the look off by the quiet interval, but never past the burst's
// deadline. A trouble does not settle while the file keeps going away, however quickly it
// comes back: the notification of its removal stops the count.
void MessageFileWatch::notified()
{
    m_quiet.start();
    if (!m_maxWait.isActive())
        m_maxWait.start();
    if (m_state != State::Present && !fileInPlace())
        m_settle.stop();
}

// The file exists and is still the one watched: the watcher drops a file that was removed.
bool MessageFileWatch::fileInPlace() const
{
    return m_watcher && m_watcher->files().contains(m_path) && QFileInfo::exists(m_path);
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
    if (path.isEmpty() || ::stat(EncodeFileName(path).constData(), &st) != 0)
        return {};
    return {qint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

void MessageFileWatch::look()
{
    m_quiet.stop();
    m_maxWait.stop();
    if (!isWatching())
        return;
    addPaths();
    const bool fileEvent = std::exchange(m_fileEvent, false);
    const Identity identity = identityOf(m_path);
    // A busy folder notifies about other files too; those leave this file as it was.
    if (!fileEvent && m_state == State::Present && identity == m_identity)
        return;
    m_identity = identity;

    if (!QFileInfo::exists(m_path)) {
        m_settle.stop();
        if (m_state != State::Missing) {
            m_state = State::Missing;
            Q_EMIT fileMissing();
        }
        return;
    }
    lookPresent();
}

// The file is there: its new content is reported at once, and a trouble begins to settle.
void MessageFileWatch::lookPresent()
{
    QByteArray content;
    try {
        content = readMessageFileBytes(m_path);
    } catch (const EFileError& error) {
        m_settle.stop();
        if (m_state != State::Unreadable) {
            m_state = State::Unreadable;
            Q_EMIT fileUnreadable(error.message());
        }
        return;
    }
    if (m_state != State::Present && !m_settle.isActive())
        m_settle.start();
    const QByteArray hash = hashOf(content);
    if (hash == m_knownHash)
        return;
    m_knownHash = hash;
    Q_EMIT contentChanged(content);
}

void MessageFileWatch::settled()
{
    if (!isWatching() || m_state == State::Present)
        return;
    // Gone again since the last look: the look that notification brings decides.
    if (!fileInPlace())
        return;
    m_state = State::Present;
    Q_EMIT fileBack();
}
