// The set-up the settings dialog's tests share: the error boxes collected instead of shown, a
// fresh INI file, the dialog's hooks unset, and the forms made and destroyed in the program's
// order.
#pragma once

#include "../messages/msgfile_fixture.h"
#include "app/startup.h"
#include "dialogs/pimset.h"
#include "settings/inisettings.h"
#include "widgets/application.h"
#include "window/pimmain.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QStringList>
#include <QTest>

namespace PimSetTesting {

// What the central error box would have shown, in order.
inline QStringList g_errors;

inline void collectError(const QString& message)
{
    g_errors.append(message);
}

using MessageFileTesting::readBytes;

// Makes the file's folder when it is missing.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The names a file dialog lists in a folder, sorted.
inline QStringList listedNames(const QFileDialog& dialog, const QString& folder)
{
    const auto* model = dialog.findChild<QFileSystemModel*>();
    QStringList names;
    if (!model)
        return names;
    const QModelIndex index = model->index(folder);
    for (int row = 0; row < model->rowCount(index); ++row)
        names.append(model->index(row, 0, index).data().toString());
    names.sort();
    return names;
}

// The dialog's boxes and choosers answered by code; unset, they run as the user sees them.
inline void unsetAnswers()
{
    TFormPimSet::ColorDialogAnswer = nullptr;
    TFormPimSet::FontDialogAnswer = nullptr;
    TFormPimSet::FileDialogAnswer = nullptr;
    TFormPimSet::LossQuestionAnswer = nullptr;
}

// The forms in the program's order.
inline void createForms()
{
    FormPimMain = new TFormPimMain;
    FormPimSet = new TFormPimSet;
    ConnectForms(*FormPimMain, *FormPimSet);
}

// Before each test: no INI file, no error, no answer.
inline void startTest()
{
    QFile::remove(IniFileName());
    g_errors.clear();
    unsetAnswers();
}

// After each test: the forms gone, and the INI file too, even where a test made a folder of it.
inline void endTest()
{
    QDir().rmdir(IniFileName());
    delete FormPimSet;
    FormPimSet = nullptr;
    delete FormPimMain;
    FormPimMain = nullptr;
    unsetAnswers();
    QFile::remove(IniFileName());
}

} // namespace PimSetTesting
