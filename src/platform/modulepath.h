// The running executable's full path, as the system reports it (at most 260 bytes).
#pragma once

#include <QString>

// The path's bytes as DecodeFileName (platform/filename.h) holds them, so that EncodeFileName
// gives the file back also where a folder's name is not UTF-8.
QString GetModuleFileName();
