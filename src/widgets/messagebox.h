// The form library's information message box: the caption "情報", an information icon and a
// single OK button. Tests hook it to see what would be shown without a modal box.
#pragma once

#include <QString>
#include <functional>

class QWidget;

void ShowInformation(QWidget* parent, const QString& text);

// While a hook is set, ShowInformation calls it instead of opening the box.
void SetInformationHook(std::function<void(const QString& text)> hook);
