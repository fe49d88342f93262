#pragma once

#include "buttons/ButtonType.h"
#include "buttons/LampStates.h"
#include "platform/AnsiString.h"

#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class ProgrammableButtons;
class TProgrammableButton;

// A borderless panel with the buttons of a run of consecutive ids. The main
// window keeps thirteen: the basic panel (ids 0 to 7) and twelve speed-dial
// columns (ids 15 k to 15 k + 14), so panel id / 15 holds id at position
// id % 15. Every panel gets every update addressed by id and acts only on
// its own ids. GUI thread only.
class TfrmButtonContainer : public QWidget
{
  public:
    using ClickCallback = std::function<void(int id, TProgrammableButton* button)>;

    // Builds `count` buttons for the ids firstId.. from the collection; a
    // width or height above 0 replaces the designed size (105 x 358).
    TfrmButtonContainer(QWidget* owner, ProgrammableButtons& collection, int width, int height,
                        int scalingPct, int firstId, int count, ClickCallback onClick);
    ~TfrmButtonContainer() override;

    // The click handler of every button (mouse or simulated): Hold, Mute
    // and Mute ring buttons are latched (or released) before the callback
    // runs, so it sees their new state.
    void OnButtonClick(TProgrammableButton* button);
    void miEditSpeedDialClick();
    // Opens the editor on a copy of the record at that position; on Apply
    // stores it, writes the buttons file and, when the old or new type is
    // BLF or Presence, rebuilds the monitored contacts of appSettings and
    // restarts the engine.
    void EditButton(int index);

    void UpdateDlgInfoState(int id, dialog_info_status status, bool showRemote,
                            dialog_info_direction direction, const AnsiString& identity,
                            const AnsiString& displayName);
    void UpdatePresenceState(int id, presence_status status, const AnsiString& note);
    void SetCaption(int id, const AnsiString& text);
    void SetCaption2(int id, const AnsiString& text);
    void SetDown(int id, bool down);
    void SetImage(int id, const AnsiString& file);
    // On every button whose record has that type now.
    void UpdateBtnState(Button::Type type, bool down);
    void UpdateMwiState(int newMsgs, int oldMsgs);
    // Applies frmMain.SpeedDialPopupMenu when it changed since last time.
    void UpdatePopupMenu();

    // The main window's one-time scaling of the panel and its buttons.
    void ScaleBy(int m, int d);

    int FirstId() const { return firstId; }
    // In creation order: entry i has Tag i and the id FirstId() + i.
    const std::vector<TProgrammableButton*>& Buttons() const { return buttons; }
    // The button with that id; null for an id outside this panel.
    TProgrammableButton* ButtonById(int id) const;

    // Asks the engine to rebuild itself (Ua::Restart unless replaced).
    std::function<void()> restartEngine;

    QWidget* flowPanel;
    QMenu* popupPanel;
    QAction* miEditSpeedDial;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    ClickCallback onClick;
    std::vector<TProgrammableButton*> buttons;
    int firstId;
    int count;
    bool popupMenuEnabled;
    ProgrammableButtons& collection;
    TProgrammableButton* popupComponent = nullptr;
};
