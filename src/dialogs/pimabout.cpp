/*
 * Builds the About box at fixed positions, completes its two captions in FormCreate at the end of
 * the constructor, and centres it each time it is shown. The destructor clears the global AboutBox
 * if it points to this object, so that no dangling pointer stays behind.
 */
#include "dialogs/pimabout.h"

#include "text/cp932.h"
#include "types/font.h"
#include "widgets/icon.h"
#include "widgets/panel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("バージョン情報"));
    setFixedSize(377, 268);
    setFont(DesignFont("ＭＳ ゴシック", -17).toQFont());

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->BevelOuter = bvLowered;
    Panel1->setGeometry(8, 8, 361, 217);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(16, 16, 41, 41);
    ProgramIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgramIcon->setPixmap(QPixmap::fromImage(ProgramIconImage()));

    const auto makeLabel = [this](const char* name, int left, int top, const QString& caption) {
        auto* label = new QLabel(caption, Panel1);
        label->setObjectName(QString::fromLatin1(name));
        label->move(left, top);
        label->adjustSize();
        return label;
    };
    ProductName = makeLabel("ProductName", 75, 16, QStringLiteral("???"));
    Version = makeLabel("Version", 75, 40, QStringLiteral("Version "));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(271, 231, 98, 33);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // The "::" is needed: inside the class, ProgramIcon names the label and hides the function.
    setWindowIcon(::ProgramIcon());
    FormCreate(this);
}

TAboutBox::~TAboutBox()
{
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::FormCreate(QObject* Sender)
{
    Q_UNUSED(Sender);
    // Appends to the caption, giving "Version 1.00"; a second call would give "Version 1.001.00".
    Version->setText(Version->text() + QStringLiteral("1.00"));
    Version->adjustSize();
    ProductName->setText(tr("ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ for Windows"));
    // The label was sized for its short first caption and would cut off the longer one.
    ProductName->adjustSize();
}

// Moves the box by the distance between the two centres: with the screen's at (960, 540), the
// frame's at (400, 300) and the box at (210, 160), it goes to (770, 400).
void TAboutBox::showEvent(QShowEvent* event)
{
    // Centred on the screen, not on the main window.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - frameGeometry().center() + pos());
    QDialog::showEvent(event);
}
