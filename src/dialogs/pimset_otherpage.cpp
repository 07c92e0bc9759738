/*
 * Builds a tab of three check boxes and, in ApplyLoginRun, brings the login entry in line with its
 * box.
 */
#include "dialogs/pimset_otherpage.h"

#include "desktop/autostart.h"
#include "dialogs/pimset_controls.h"

#include <QCheckBox>
#include <QTabWidget>

SettingsOtherPage::SettingsOtherPage(QTabWidget* tabs)
{
    tabs->addTab(this, tr("その他"));
    CheckBoxAutoRun = place(new QCheckBox(tr("ﾌﾟﾛｸﾞﾗﾑ起動と同時にｽｸﾛｰﾙ･ﾒｯｾｰｼﾞをｽﾀｰﾄ(&A)"), this),
                            QRect(8, 24, 385, 17));
    // Below the given control, in the page's free space, in the same half-width style.
    CheckBoxLoginRun
        = place(new QCheckBox(tr("ﾛｸﾞｲﾝ時にﾌﾟﾛｸﾞﾗﾑを起動(&L)"), this), QRect(8, 56, 385, 17));
    CheckBoxHoverStop
        = place(new QCheckBox(tr("ﾏｳｽをﾒｯｾｰｼﾞに重ねている間はｽｸﾛｰﾙを止める(&P)"), this),
                QRect(8, 88, 385, 17));
}

void SettingsOtherPage::ApplyLoginRun()
{
    // The entry's state is asked for at this moment, not remembered from when the page was built,
    // so a change made meanwhile counts.
    const bool on = CheckBoxLoginRun->isChecked();
    if (on != LoginRunEnabled())
        SetLoginRun(on);
}
