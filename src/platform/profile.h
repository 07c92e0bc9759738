// Private profile (INI) files in the Windows text layout, in place of the system's profile
// functions. Values are raw bytes (Shift-JIS); nothing is converted.
//
// Reading: CR LF or LF line ends, section and key names matched without regard to ASCII
// case, blanks around names and values ignored. Writing: CR LF; a new section goes to the
// end of the file, a new key after the last key of its section; the first write creates the
// file. A write replaces the file atomically (a new file beside it, renamed over it, with the
// old file's permissions) under an advisory lock held across the read-modify-write, so the
// file is never left truncated or half-written. A read-only file stays refused.
#pragma once

#include <QByteArray>
#include <QString>

// As GetPrivateProfileStringA with a 1024-byte buffer: the value, or the default when the
// file, the section or the key is missing; at most 1023 bytes come back.
QByteArray GetPrivateProfileString(const QByteArray& section, const QByteArray& key,
                                   const QByteArray& defaultValue, const QString& path);

// As WritePrivateProfileStringA: false when the system refused the write.
bool WritePrivateProfileString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& value, const QString& path);
