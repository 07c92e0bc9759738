// The running executable's full path, as the system reports it (at most 260 bytes).
#pragma once

#include <QString>

QString GetModuleFileName();
