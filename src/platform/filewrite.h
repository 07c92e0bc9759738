// Replacing a file's content safely: the new content goes to a temporary file beside the
// target, is flushed to the disk and then renamed over the target, which keeps the old file's
// permissions. A failure at any point leaves the old file as it was. A read-only target stays
// refused, although its folder would allow the rename.
#pragma once

#include <QByteArray>
#include <QString>

// Creates or replaces the file; throws EFileError naming the file when that fails.
void WriteFileReplacing(const QString& path, const QByteArray& content);
