// Starting the program at login: the user's autostart entry, a desktop entry file named
// pimmsg.desktop in $XDG_CONFIG_HOME/autostart (~/.config/autostart when the variable is unset,
// empty or relative), which the desktop session runs when the user logs in. The entry's file
// is the only record of the choice: nothing about it is kept in the INI file.
//
// Code without a window: a write or a removal that fails throws EFileError naming the path.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// $XDG_CONFIG_HOME/autostart/pimmsg.desktop, computed afresh at every call.
QString AutostartEntryPath();

// One argument of a desktop entry's Exec value: quoted in double quotes when it holds a
// reserved character, with '"', '`', '$' and '\' escaped inside the quotes, and '%' doubled.
// The result is the argument as the command line holds it, before the escapes of string
// values that a key file adds (see DesktopEntryValue).
QString DesktopExecArgument(const QString& argument);

// A string value as a key file holds it: '\' as "\\", line breaks, tabs and carriage returns
// as "\n", "\t" and "\r".
QString DesktopEntryValue(const QString& value);

// The program that an Exec value runs (its first argument, unquoted and unescaped), or nothing
// when the value is empty or its quoting is broken. Takes the value as the file holds it.
std::optional<QString> DesktopExecProgram(const QByteArray& execValue);

// The whole entry that starts the executable at login.
QByteArray AutostartEntry(const QString& executable);

// True when the entry exists, runs this executable and is not switched off (Hidden=true, or
// X-GNOME-Autostart-enabled=false that GNOME's settings write).
bool LoginRunEnabled();
bool LoginRunEnabledFor(const QString& entryPath, const QString& executable);

// Writes the entry for this executable (creating the folders it needs) or removes it. The
// entry is replaced as a whole, so a failure leaves the old one as it was; a symbolic link in
// its place is replaced by the entry, never written through. An executable whose
// path is not UTF-8 (a folder named in another encoding) is refused: a desktop entry is UTF-8
// and cannot name it, and an entry naming some other path would start nothing.
void SetLoginRun(bool on);
void SetLoginRunFor(const QString& entryPath, const QString& executable, bool on);
