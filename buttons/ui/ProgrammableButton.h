#pragma once

#include "buttons/ButtonConf.h"
#include "buttons/LampStates.h"
#include "platform/AnsiString.h"

#include <QFrame>
#include <QImage>
#include <functional>

class QLabel;
class QMenu;

// One programmable button: a raised panel with an image at its left and one
// or two caption lines. It looks pressed while a mouse button is held on it
// or while its function is latched on (`down`), and shows the state of a
// watched extension by swapping its image. What a click does is its
// panel's business. GUI thread only.
//
// Sizes: the main window scales all its controls once by the scaling
// percentage after the buttons have been configured (ScaleBy). SetConfig
// therefore works at 100 % until the first configuration has finished and
// at `scalingPct` afterwards; SetImage(QImage) the other way round, so an
// image placed during the first configuration is centred after scaling.
class TProgrammableButton : public QFrame
{
  public:
    TProgrammableButton(QWidget* owner, int scalingPct);
    ~TProgrammableButton() override;

    void SetConfig(const ButtonConf& conf);

    // The handlers a click (left button pressed and released on the button
    // or any of its parts) and a double click call. A double click clicks
    // once: its second press is not a second click.
    std::function<void(TProgrammableButton*)> OnClick;
    std::function<void(TProgrammableButton*)> OnDblClick;
    // Kept for callers that set the handlers the traditional way: clicks on
    // the labels and the image already reach the button's handlers.
    void UpdateCallbacks() {}

    // The menu shown on a right click; none: no menu.
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    QMenu* PopupMenu() const { return popupMenu_; }
    // Called with the button before its menu pops up.
    std::function<void(TProgrammableButton*)> OnPopup;

    void SetCaption(const AnsiString& text);
    // Changes the text only, not whether the second line is shown.
    void SetCaption2(const AnsiString& text);

    void SetState(dialog_info_status state, bool showRemote, dialog_info_direction direction,
                  const AnsiString& remoteIdentity, const AnsiString& remoteDisplayName);
    void SetPresenceState(presence_status state, const AnsiString& note);
    void ClearPresenceState();
    void SetMwiState(int newMessages, int oldMessages);
    void SetDown(bool state);
    // A file of the "img" folder becomes the idle image and is shown; an
    // empty name clears the picture (its size stays).
    void SetImage(const AnsiString& file);
    void SetImage(const QImage& bmp);
    void Lower();
    void Raise();
    void SetLines(int n);

    // Multiplies positions and sizes by m / d, as the main window's one-time
    // scaling does to all its controls (it scales the font itself). Record
    // margins and the picture's own size stay.
    void ScaleBy(int m, int d);

    // The space the flow of the panel keeps above and below the button.
    int MarginTop() const { return marginTop_; }
    int MarginBottom() const { return marginBottom_; }

    dialog_info_status dlgInfoState = DIALOG_INFO_UNKNOWN;
    presence_status presenceState = PRESENCE_UNKNOWN;
    bool down = false;
    bool raised = true;
    const int scalingPct;
    bool configured = false;
    int captionLines = 1;
    AnsiString caption2;

    int Tag = 0;

    QLabel* lblCaption;
    QLabel* lblCaption2;
    QLabel* imgIcon;
    QImage bmpIdle;
    QImage bmpTerminated;
    QImage bmpEarly;
    QImage bmpConfirmed;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void MouseDownHandler();
    void MouseUpHandler();
    const QImage& imageForState(int state) const;
    void setLabelText(QLabel* label, const AnsiString& text);

    QMenu* popupMenu_ = nullptr;
    int marginTop_ = 0;
    int marginBottom_ = 0;
    // A double click's second press: its release is no further click.
    bool inDoubleClick_ = false;
};
