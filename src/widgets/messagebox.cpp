/*
 * Shows a modal information box and waits until it is closed, or passes the text to a hook shared
 * by the whole process.
 */
#include "widgets/messagebox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

std::function<void(const QString&)>& informationHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

} // namespace

void ShowInformation(QWidget* parent, const QString& text)
{
    // An empty function tests false, so setting one brings the box back.
    if (informationHook()) {
        informationHook()(text);
        return;
    }
    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("MessageBox", "情報"),
                    text, QMessageBox::Ok, parent);
    box.exec();
}

void SetInformationHook(std::function<void(const QString& text)> hook)
{
    informationHook() = std::move(hook);
}
