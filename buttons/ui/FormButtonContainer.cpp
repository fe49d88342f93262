/*
 * Builds a panel of programmable buttons from consecutive records and links them to the rest of
 * the program. Clicks go from a button through OnButtonClick to the owner's callback, while
 * updates arrive by id and are passed to the button at that position. A button's Tag is its
 * position in the panel, and adding firstId gives its id in the shared collection. Record types
 * are looked up there on each click or type-wide update, so an edited record counts at once.
 */
#include "buttons/ui/FormButtonContainer.h"

#include "buttons/ProgrammableButtons.h"
#include "buttons/ui/FlowLayout.h"
#include "buttons/ui/ProgrammableButton.h"
#include "config/Settings.h"
#include "engine/Ua.h"
#include "platform/qt/ColorPalette.h"

#include <QAction>
#include <QMenu>
#include <QResizeEvent>

namespace {

constexpr int kDesignedWidth = 105;
constexpr int kDesignedHeight = 358;
constexpr int kFlowMargin = 3;

} // namespace

TfrmButtonContainer::TfrmButtonContainer(QWidget* owner, ProgrammableButtons& collection, int width,
                                         int height, int scalingPct, int firstId, int count,
                                         ClickCallback onClick)
    : QWidget(owner), restartEngine([] { Ua::Instance()->Restart(); }), onClick(std::move(onClick)),
      firstId(firstId), count(count), collection(collection)
{
    setObjectName("frmButtonContainer");
    SetBackgroundColor(this, clBtnFace);
    resize(width > 0 ? width : kDesignedWidth, height > 0 ? height : kDesignedHeight);

    flowPanel = new QWidget(this);
    flowPanel->setObjectName("flowPanel");
    // The same inset is applied again in resizeEvent, so the two must stay in step.
    flowPanel->setGeometry(rect().adjusted(kFlowMargin, kFlowMargin, -kFlowMargin, -kFlowMargin));
    auto* flow = new FlowLayout(flowPanel);
    flow->verticalMargins = [](QWidget* w) {
        // The cast holds because the loop below puts nothing but TProgrammableButton objects into
        // this layout.
        auto* b = static_cast<TProgrammableButton*>(w);
        return std::pair{b->MarginTop(), b->MarginBottom()};
    };

    popupPanel = new QMenu(this);
    popupPanel->setObjectName("popupPanel");
    miEditSpeedDial = popupPanel->addAction("Edit");
    miEditSpeedDial->setObjectName("miEditSpeedDial");
    connect(miEditSpeedDial, &QAction::triggered, this, [this] { miEditSpeedDialClick(); });

    popupMenuEnabled = appSettings.frmMain.SpeedDialPopupMenu;
    // At the designed width of 105 the flow panel is 105 - 3 - 3 = 99 wide and a button 97, so two
    // never fit side by side and the flow forms a single column. The width is fixed now; resizing
    // the panel does not by itself change it.
    const int buttonWidth = flowPanel->width() - 2;
    for (int i = 0; i < count; i++) {
        auto* btn = new TProgrammableButton(flowPanel, scalingPct);
        btn->Tag = i;
        btn->setFixedWidth(buttonWidth);
        const int id = firstId + i;
        // An id outside the table still gets a button, so positions and Tags stay aligned, but no
        // record is applied to it.
        if (id >= 0 && id < int(collection.btnConf.size()))
            btn->SetConfig(collection.btnConf[id]);
        btn->OnClick = [this](TProgrammableButton* b) { OnButtonClick(b); };
        // All buttons share one menu, so the button it was opened on is remembered for
        // miEditSpeedDialClick.
        btn->OnPopup = [this](TProgrammableButton* b) { popupComponent = b; };
        btn->SetPopupMenu(popupMenuEnabled ? popupPanel : nullptr);
        btn->UpdateCallbacks();
        flow->addWidget(btn);
        btn->show();
        buttons.push_back(btn);
    }
}

// Qt deletes the flow panel, its buttons and the menu as child objects; the pointers in buttons
// own nothing.
TfrmButtonContainer::~TfrmButtonContainer() = default;

void TfrmButtonContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    flowPanel->setGeometry(rect().adjusted(kFlowMargin, kFlowMargin, -kFlowMargin, -kFlowMargin));
}

TProgrammableButton* TfrmButtonContainer::ButtonById(int id) const
{
    // With firstId 15 and 15 buttons, id 20 gives position 5, while ids 14 and 30 give -1 and 15
    // and return null. The update methods below rely on that null to ignore other panels' ids.
    const int position = id - firstId;
    if (position < 0 || position >= int(buttons.size()))
        return nullptr;
    return buttons[position];
}

void TfrmButtonContainer::OnButtonClick(TProgrammableButton* button)
{
    if (!button)
        return;
    const int id = firstId + button->Tag;
    if (id >= 0 && id < int(collection.btnConf.size())) {
        const Button::Type type = collection.btnConf[id].type;
        if (type == Button::HOLD || type == Button::MUTE || type == Button::MUTE_RING)
            button->SetDown(!button->down);
    }
    // The callback may be empty, and calling an empty std::function would throw.
    if (onClick)
        onClick(id, button);
}

void TfrmButtonContainer::miEditSpeedDialClick()
{
    // The Tag is a position, which is what EditButton expects, not an id.
    if (popupComponent)
        EditButton(popupComponent->Tag);
}

void TfrmButtonContainer::UpdateDlgInfoState(int id, dialog_info_status status, bool showRemote,
                                             dialog_info_direction direction,
                                             const AnsiString& identity,
                                             const AnsiString& displayName)
{
    if (TProgrammableButton* b = ButtonById(id))
        b->SetState(status, showRemote, direction, identity, displayName);
}

void TfrmButtonContainer::UpdatePresenceState(int id, presence_status status,
                                              const AnsiString& note)
{
    if (TProgrammableButton* b = ButtonById(id))
        b->SetPresenceState(status, note);
}

void TfrmButtonContainer::SetCaption(int id, const AnsiString& text)
{
    if (TProgrammableButton* b = ButtonById(id))
        b->SetCaption(text);
}

void TfrmButtonContainer::SetCaption2(int id, const AnsiString& text)
{
    if (TProgrammableButton* b = ButtonById(id))
        b->SetCaption2(text);
}

void TfrmButtonContainer::SetDown(int id, bool down)
{
    if (TProgrammableButton* b = ButtonById(id))
        b->SetDown(down);
}

void TfrmButtonContainer::SetImage(int id, const AnsiString& file)
{
    if (TProgrammableButton* b = ButtonById(id))
        b->SetImage(file);
}

void TfrmButtonContainer::UpdateBtnState(Button::Type type, bool down)
{
    for (size_t i = 0; i < buttons.size(); i++) {
        const int id = firstId + int(i);
        // The table is checked as well as the panel, because a button can exist for an id that has
        // no record.
        if (id >= 0 && id < int(collection.btnConf.size()) && collection.btnConf[id].type == type)
            buttons[i]->SetDown(down);
    }
}

void TfrmButtonContainer::UpdateMwiState(int newMsgs, int oldMsgs)
{
    for (size_t i = 0; i < buttons.size(); i++) {
        const int id = firstId + int(i);
        if (id >= 0 && id < int(collection.btnConf.size()) &&
            collection.btnConf[id].type == Button::MWI)
            buttons[i]->SetMwiState(newMsgs, oldMsgs);
    }
}

void TfrmButtonContainer::UpdatePopupMenu()
{
    const bool enabled = appSettings.frmMain.SpeedDialPopupMenu;
    if (enabled == popupMenuEnabled)
        return;
    popupMenuEnabled = enabled;
    for (TProgrammableButton* b : buttons)
        b->SetPopupMenu(enabled ? popupPanel : nullptr);
}

void TfrmButtonContainer::ScaleBy(int m, int d)
{
    // Rules out a division by zero and a panel shrunk to nothing.
    if (m <= 0 || d <= 0)
        return;
    // Multiplying before dividing keeps the fraction's effect in integers: 105 * 3 / 2 is 157,
    // whereas 3 / 2 taken first would leave 105.
    resize(width() * m / d, height() * m / d);
    for (TProgrammableButton* b : buttons)
        b->ScaleBy(m, d);
    // Makes the layout work out its rows again, as the button sizes it relied on may have changed.
    flowPanel->layout()->invalidate();
}
