// Replacing a file's whole content so that nothing is lost on a failure or a kill. Used by the
// message file's save and by the INI layer; it does not parse or convert what it writes.
//
// A writer opens the target (only a regular file, never through a FIFO or a device), takes an
// advisory lock on it and then replaces it in one of two ways:
//
// - By a new copy (the normal way): the content goes to a hidden temporary
//   ".NAME.pimmsg-tmp-" plus six random letters or digits and a check of eight hexadecimal
//   digits, beside the target, every write checked, short writes included, then fsync, close,
//   rename over the target and fsync of the folder. Any failure before the rename removes the
//   temporary and leaves the old file byte for byte; a kill leaves the old or the new file and
//   at most one temporary, which the next writer removes (below).
// - In place, where the folder refuses new files (or the rename) but the file itself is
//   writable, as the user asked to replace that file, and where the file has more than one
//   name (a hard link), which a new copy would part from the others. The file never shrinks
//   before the new content is whole:
//     1. Reserve the space of the longer of the two contents (fallocate, or where the file
//        system lacks it, by growing the file with padding that reads as nothing, see below),
//        then fsync. A full disk fails here, and the file is cut back to its old length, byte
//        for byte the old file.
//     2. Write the new content, padded to the file's present length, from the first byte that
//        differs, then fsync. Before it, a journal of the write (the bytes before and after)
//        is written whole to the user's state folder ($XDG_STATE_HOME/pimmsg, private),
//        named after the file's device and inode; a kill in the middle of this step leaves it,
//        and the next writer of the file, or the INI reader, finishes the write from it first.
//        Without such a folder the write goes on without a journal, and only a change within
//        one 4 KiB page is sure to land whole.
//     3. Cut the file to the new length, then fsync, and remove the journal. A kill before
//        this leaves the new content followed by padding.
//   The padding is the caller's: the INI layer pads with blanks, which its reader ignores, so
//   every step reads as the old or the new file. A message file has no such bytes (a blank
//   line is a message): without padding step 1 writes the new content's tail first and a kill
//   before the next save can leave a mix, which is why the new copy is used wherever the
//   folder allows it.
//
// Links: a symbolic link is followed only as the kernel's protected links would be (the writer
// owns it, or its folder is writable by its owner alone, who owns the folder), each link of a
// chain alike; another user's link in a shared folder is refused. The file at the end is
// opened without following a link, so a link put there after the check is never followed.
//
// Stale temporaries: our writers create a temporary only while holding the lock, so a writer
// that holds it knows that every temporary of that target (the name above, with a check that
// matches this file and this user, a regular file of ours with one name) was left by a writer
// that was killed, and removes it. Nothing else is ever removed.

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace FileWrite {

// What a write does with a symbolic link in the file's place: follows it where that is safe
// (above), or replaces the link itself with a file.
enum class Links { FollowTrusted, Replace };

} // namespace FileWrite

// Creates or replaces the file; throws EFileError naming the file, the step that failed and the
// system's reason for it.
void WriteFileReplacing(const QString& path, const QByteArray& content,
                        FileWrite::Links links = FileWrite::Links::FollowTrusted);

namespace FileWrite {

// What failed: the step (a phrase for the user, with %1 for the file), the file it concerned and
// the system's error number (0 when the system reported none). The step is the untranslated
// format, marked with QT_TRANSLATE_NOOP("FileWrite", ...): describe() translates it, so a
// failure made before the catalogue is installed still speaks its language.
struct Failure {
    const char* step = "";
    QByteArray file;
    int error = 0;
    // "<step> <file>: <reason>"
    QString describe() const;
};

// Given the new content and the file's present length, returns the bytes to write: the content,
// followed by bytes that read as nothing up to at least that length.
using Padding = std::function<QByteArray(const QByteArray& content, qsizetype length)>;

// The folder of a file, without the trailing "/" ("/" for a file in the root, "." for a name
// without a folder).
QByteArray folderOf(const QByteArray& path);

// Creates the missing folders of a path, each new one readable by its owner only (0700), as the
// base directory rules ask for the user's folders; false (errno set) when one cannot be made or
// the path names something else than a folder.
bool makeOwnFolders(const QByteArray& folder);

// Why a folder is not the user's own to keep their files in, or nothing: another user's link,
// a folder that cannot be looked at, one another user owns, or one anyone may write in. Any of
// those could plant a link there that sends a write into a file of the user's, or a file of
// their own making. A folder that the user's group may write is the usual result of a mkdir
// under Debian's umask 002 and stays the user's: a link a group member plants in it is refused
// by the writer itself.
QString foreignFolder(const QByteArray& folder);

// Opens a regular file for reading without blocking on a FIFO or a device: the descriptor, or
// -1 (errno set) when the path names something else or cannot be opened.
int openRegularForReading(const QByteArray& path);

// Reads the whole file; false when it is larger than limit bytes or a read fails.
bool readWhole(int fd, qsizetype limit, QByteArray& out);

// The name (without the folder) that a writer gives its temporary for the existing file at path
// when the system's random characters are `random` (six letters or digits); empty when the file
// is missing. What the sweep of stale temporaries looks for, shown to tests.
QByteArray temporaryNameFor(const QByteArray& path, const QByteArray& random);

// Finishes an in-place write of the file that a kill interrupted, if its journal is there.
void finishInterruptedWrite(const QByteArray& path);

// A regular file opened for writing under an exclusive advisory lock, created empty when it is
// missing. A created file that is not replaced by the time this object goes is removed again.
class LockedFile {
public:
    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Follows a symbolic link (where that is safe) to the file it names, so the link survives
    // the replacement, or replaces the link as asked. Finishes an interrupted write first.
    bool open(const QByteArray& path, Failure& failure, Links links = Links::FollowTrusted);
    int fd() const { return m_fd; }
    // The file written: the path given, or the file its link names.
    const QByteArray& path() const { return m_path; }

    // Replaces the file's content: by a new copy, or in place where the folder refuses one
    // (then padded as the caller says; no padding for an empty Padding).
    bool replace(const QByteArray& content, const Padding& padding, Failure& failure);

    // Removes what killed writers of this file left (replace does it first).
    void removeStaleTemporaries() const;

private:
    bool writeInPlace(const QByteArray& content, const Padding& padding, Failure& failure);
    // Room for content where the file holds old, before a byte of old is overwritten.
    // growth: what the file must grow by where the system cannot reserve room by itself.
    bool reserveSpace(const QByteArray& old, const QByteArray& content, const Padding& padding,
                      QByteArray& growth, Failure& failure);
    void finishInterruptedWrite();

    int m_fd = -1;
    QByteArray m_path;
    bool m_created = false;
    bool m_replaced = false;
};

} // namespace FileWrite
