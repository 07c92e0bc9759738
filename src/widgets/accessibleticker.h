// What assistive technology (a screen reader) learns of the ticker's message panel: a status
// bar whose name is the whole line on display, not the part of it built so far, and a name
// change when a new line comes. A name change of a status bar is the polite form of a notice
// that this Qt offers: it interrupts nothing, and a reader asked for the status bar reads it.
// The moving labels themselves stay out of the way.
#pragma once

#include <QString>

class QWidget;

namespace AccessibleTicker {

// Gives the panel the ticker's accessible interface; call it before the panel is shown.
void Install(QWidget* panel);

// The line as a reader should hear it: "&x" is read as x and "&&" as one ampersand, as the
// labels draw them.
QString SpokenLine(const QString& shown);

// Makes line the panel's accessible name; a line that differs from the one before is told.
void SetLine(QWidget* panel, const QString& line);

} // namespace AccessibleTicker
