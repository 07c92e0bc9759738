#pragma once

// The language of the program's captions, hints, menus and boxes. Their source texts are the
// Japanese of the design; an English catalogue, built into the program, translates them.

#include <QStringList>

enum class InterfaceLanguage { Japanese, English };

// Japanese where the first interface language is Japanese, and where no locale is set (C,
// POSIX, nothing: the interface as designed); English for every other language.
InterfaceLanguage InterfaceLanguageFor(const QStringList& uiLanguages);

// The language that LANGUAGE, LC_ALL, LC_MESSAGES and LANG ask for, as Qt reads them.
InterfaceLanguage SystemInterfaceLanguage();

// Makes the texts translated from now on speak `language`: installs the English catalogue in
// the application, or takes it out again. Forms made before keep their captions. False when
// the catalogue cannot be loaded (the interface then stays Japanese).
bool UseInterfaceLanguage(InterfaceLanguage language);
