/*
 * Picks Japanese or English from the first entry of the system's language list, and switches
 * between them by installing or removing one translator.
 */
#include "language/interfacelanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

InterfaceLanguage InterfaceLanguageFor(const QStringList& uiLanguages)
{
    const QString first = uiLanguages.value(0);
    if (first.isEmpty() || first == QLatin1String("C") || first == QLatin1String("POSIX"))
        return InterfaceLanguage::Japanese;
    // Cuts at the first hyphen, then the first underscore: "ja-JP" and "ja_JP" both give "ja",
    // while "en-US" gives "en" and so English.
    const QString language = first.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    return language.compare(QLatin1String("ja"), Qt::CaseInsensitive) == 0
        ? InterfaceLanguage::Japanese
        : InterfaceLanguage::English;
}

InterfaceLanguage SystemInterfaceLanguage()
{
    return InterfaceLanguageFor(QLocale::system().uiLanguages());
}

bool UseInterfaceLanguage(InterfaceLanguage language)
{
    // One catalogue for the life of the program; the application only borrows it.
    static QTranslator english;
    if (language == InterfaceLanguage::Japanese) {
        QCoreApplication::removeTranslator(&english);
        return true;
    }
    // After a failed load the translator is still empty, so the next call tries again.
    if (english.isEmpty() && !english.load(QStringLiteral(":/i18n/pimmsg_en.qm")))
        return false;
    return QCoreApplication::installTranslator(&english);
}
