#include "dialogs/pimset_spdpage.h"

#include "dialogs/pimset_controls.h"
#include "dialogs/pimset_host.h"
#include "dialogs/spinedit.h"
#include "settings/inisettings.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

SettingsSpeedPage::SettingsSpeedPage(SettingsHost& host, QTabWidget* tabs) : m_host(host)
{
    tabs->addTab(this, tr("ｽｸﾛｰﾙの速度"));
    GroupBox1 = makeGroupBox(tr("ﾒｯｾｰｼﾞ表示周期の設定"), this, QRect(8, 8, 209, 65));
    SpinEditIntMs = makeSpinEdit(GroupBox1, 100, 5000, 10, 4);
    Label4 = place(new QLabel(tr("msec"), GroupBox1), QRect(87, 31, 36, 17));
    GroupBox4 = makeGroupBox(tr("ﾒｯｾｰｼﾞ移動距離の設定"), this, QRect(8, 88, 209, 65));
    SpinEditIntDot = makeSpinEdit(GroupBox4, 1, 100, 1, 3);
    Label5 = place(new QLabel(tr("dot"), GroupBox4), QRect(87, 31, 27, 17));
    GroupBox5 = makeGroupBox(tr("行間表示ｳｪｲﾄの設定"), this, QRect(8, 168, 209, 65));
    SpinEditLineDelay = makeSpinEdit(GroupBox5, 0, 60, 1, 2);
    Label6 = place(new QLabel(tr("sec"), GroupBox5), QRect(87, 31, 27, 17));
    BitBtnTestSpd = makeButton(QString(), this, QRect(350, 27, 147, 38));
    showTestIdle(BitBtnTestSpd);

    onClick(BitBtnTestSpd, this, &SettingsSpeedPage::BitBtnTestSpdClick);
    BitBtnTestSpd->installEventFilter(this);
}

// The test ends when the focus moves to another control of the dialog.
bool SettingsSpeedPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BitBtnTestSpd && focusMovedWithin(*event))
        guarded(this, &SettingsSpeedPage::BitBtnTestSpdExit, BitBtnTestSpd);
    return QWidget::eventFilter(watched, event);
}

void SettingsSpeedPage::SaveSpeed()
{
    WriteSCRINTTIM(SpinEditIntMs->Value());
    WriteSCRINTDOT(SpinEditIntDot->Value());
    WriteSCRLDELAY(SpinEditLineDelay->Value());
}

void SettingsSpeedPage::BitBtnTestSpdClick(QObject*)
{
    toggleTest(m_host, BitBtnTestSpd, [this] { SaveSpeed(); });
}

void SettingsSpeedPage::BitBtnTestSpdExit(QObject*)
{
    StopTestSpd();
}

void SettingsSpeedPage::StopTestSpd()
{
    if (testRunning(BitBtnTestSpd))
        toggleTest(m_host, BitBtnTestSpd, [this] { SaveSpeed(); });
}
