// File names as the system gives them: bytes, which need not be UTF-8 (a folder named on a
// Latin-1 system, "caf\xE9"). Qt decodes names as UTF-8 and replaces what is not, so such a path
// would name another file, or none, once it is a QString. These two functions carry a name
// through a QString and back unchanged: valid UTF-8 reads as usual, and each byte that is not
// part of valid UTF-8 becomes one of U+DC80 to U+DCFF, a lone low surrogate, which valid UTF-8
// never decodes to. Every path that reaches a system call goes through EncodeFileName.
#pragma once

#include <QByteArray>
#include <QString>

// The name as a string; EncodeFileName gives the same bytes back.
QString DecodeFileName(const QByteArray& name);
// The bytes for the system: UTF-8, each kept byte restored.
QByteArray EncodeFileName(const QString& name);
// True when the name holds a byte that is not valid UTF-8, that is, when no UTF-8 text
// (a desktop entry, a terminal's line) can hold it as it is.
bool HoldsRawBytes(const QString& name);
// The name for the user: each kept byte as "\xE9", the rest as it is.
QString PrintableFileName(const QString& name);
