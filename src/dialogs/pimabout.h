// TAboutBox: the About box with the program's icon, product name and version, created once at
// start-up and shown modally from the main window's popup menu. Its labels are completed once,
// when it is created, so showing it again never changes them.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TPanel;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    TPanel* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QPushButton* OKButton = nullptr;

    void FormCreate(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;
};

extern TAboutBox* AboutBox;
