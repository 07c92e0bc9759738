// Private profile (INI) files in the Windows text layout, in place of the system's profile
// functions. Values are raw bytes (Shift-JIS); nothing is converted.
//
// Reading: CR LF or LF line ends, section and key names matched without regard to ASCII
// case, blanks around names and values ignored, then one pair of matching quotes (" or ')
// around a value dropped, as Windows does. Only a regular file of at most 1 MiB is read; in
// place of anything else (a FIFO, a device, a folder, a larger file) every key is missing.
// Writing: CR LF; a new section goes to the end of the file, a new key after the last key of
// its section; a value that would not read back as written (blanks around it, quotes of its
// own) is written in double quotes; the first write creates the file; a write that would make
// the file larger than the reader's 1 MiB is refused. A write re-reads the file
// under an advisory lock and replaces it through FileWrite (filewrite.h): a new copy renamed
// over it, with the old file's permissions, or in place where the folder refuses new files,
// so that neither a failure nor a kill leaves a part of one. A read-only file, or anything that
// the reader would take as missing, stays refused.
#pragma once

#include <QByteArray>
#include <QString>

// As GetPrivateProfileStringA with a 1024-byte buffer: the value, or the default when the
// file, the section or the key is missing; at most 1023 bytes come back.
QByteArray GetPrivateProfileString(const QByteArray& section, const QByteArray& key,
                                   const QByteArray& defaultValue, const QString& path);

// As WritePrivateProfileStringA: false when the write was refused, and then why (the step, the
// file and the system's reason) in *why when given. A write whose file would exceed what the
// reader reads is refused.
bool WritePrivateProfileString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& value, const QString& path,
                               QString* why = nullptr);
