// Files for the tests and the benchmark of replacing a file's content: reading and writing them
// plainly, and a folder that refuses new files while the files in it stay writable. Needs Qt
// Core only, so that the kill benchmark, which is no Qt Test program, shares it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileWriteTesting {

// Empty when the file cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size() && file.flush();
}

// Root may create files in any folder and write any file; an immutable one refuses it too.
inline bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Makes the folder refuse new files while its files stay writable: immutable for root, without
// write permission for anyone else; false when this system offers no way to.
inline bool refuseNewFiles(const QString& folder)
{
    if (geteuid() == 0)
        return setImmutable(folder, true);
    return chmod(QFile::encodeName(folder).constData(), 0555) == 0;
}

inline void allowNewFiles(const QString& folder)
{
    if (geteuid() == 0)
        setImmutable(folder, false);
    chmod(QFile::encodeName(folder).constData(), 0755);
}

} // namespace FileWriteTesting
