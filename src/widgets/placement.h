// The window placement store: the ten fields of a window's placement record in the INI file,
// in a section named after the window's class, so the main window reopens where it was.
#pragma once

class QWidget;

// Section name: the form's class name as its type information spells it.
void LoadWindowPlacement(QWidget* form);
void SaveWindowPlacement(QWidget* form);
