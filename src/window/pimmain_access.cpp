// What a screen reader hears of the display: the message panel's accessible name is the whole
// line on display, told once when the line comes, however the mode builds it on screen.

#include "window/pimmain.h"

#include "text/cp932.h"
#include "widgets/accessibleticker.h"
#include "widgets/panel.h"

void TFormPimMain::UpdateMsgAccessible()
{
    // Cheap on the ticks between lines: only the taking of a line changes what is told.
    if (!Engine.TakeLineTaken())
        return;
    // The string modes show the whole line in the string label at once; the character modes
    // build the line at LineIndex there, so the label holds only a part of it.
    const std::int32_t mode = Engine.ScrMode;
    const bool characterMode = mode == 1 || mode == 2 || mode == 4;
    const QByteArray line = characterMode ? Engine.ReadCurLine() : Engine.LabelMsgStr.Caption;
    AccessibleTicker::SetLine(PanelMsg, AccessibleTicker::SpokenLine(decodeCp932(line)));
}
