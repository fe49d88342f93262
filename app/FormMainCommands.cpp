// The main window's smaller commands that others share: clicking a
// programmable button by id.
#include "app/FormMain.h"
#include "buttons/ui/FormButtonContainer.h"
#include "buttons/ui/ProgrammableButton.h"

void TfrmMain::ClickProgrammableButton(int id)
{
    if (id < 0 || id / 15 >= static_cast<int>(buttonContainers.size()))
        return;
    TfrmButtonContainer* container = buttonContainers[id / 15];
    if (!container)
        return;
    const auto& buttons = container->Buttons();
    const size_t index = static_cast<size_t>(id % 15);
    if (index >= buttons.size())
        return;
    // As a mouse click: the button's own handling first.
    TProgrammableButton* button = buttons[index];
    if (button->OnClick)
        button->OnClick(button);
}
