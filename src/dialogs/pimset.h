// TFormPimSet: the settings dialog. Its first page holds the message editor MemoMsg, whose
// lines are the message list that the display reads, and the message text file; the other
// pages edit the font and 3-D lettering, the speed, the colours and the auto-run choice.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class TFormPimSet : public QDialog {
    Q_OBJECT
public:
    explicit TFormPimSet(QWidget* parent = nullptr);
    ~TFormPimSet() override;

    // Replaces the message list by the file's lines and shows the path; a path that names no
    // existing file only empties the path field. Throws EFileError when the file cannot be read.
    void LoadMessageFile(const QString& path);

    // The message list: the count (a final line break adds no line) and a line's Shift-JIS
    // bytes, at most the first 4,096; an index outside the list gives an empty line.
    int MessageCount() const;
    QByteArray MessageLine(int index) const;
};

extern TFormPimSet* FormPimSet;
