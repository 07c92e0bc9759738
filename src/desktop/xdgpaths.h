// Where the user's own files go on a desktop that follows the XDG base directory rules.
#pragma once

#include <QString>

// The user's configuration folder, without a trailing "/": xdgConfigHome (the value of
// XDG_CONFIG_HOME) when it is absolute, since a relative value is invalid and to be ignored,
// otherwise home's ".config"; empty when neither is an absolute path.
QString XdgConfigHome(const QString& xdgConfigHome, const QString& home);
// The user's cache folder by the same rule: xdgCacheHome (XDG_CACHE_HOME) when absolute,
// otherwise home's ".cache"; empty when neither is an absolute path.
QString XdgCacheHome(const QString& xdgCacheHome, const QString& home);
// The user's home folder: HOME when it is absolute, otherwise the user's entry in the password
// database; empty when neither gives one. Safe on any thread.
QString HomeFolder();
