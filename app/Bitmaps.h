#pragma once

#include "platform/AnsiString.h"

#include <QPixmap>
#include <optional>

class QAbstractButton;
class QLabel;

// The main window's replaceable pictures: the dial-pad background, the
// glyphs of the backspace and the two volume reset buttons, and the two
// looks of the speed-dial toggle. Names come from the settings and name
// files in the profile's "img" folder. Each picture remembers the name it
// applied last, so applying unchanged settings loads nothing again.
class Bitmaps
{
  public:
    // The controls the pictures go to; all must be set.
    struct Targets
    {
        QLabel* dialpadBackground = nullptr;
        QAbstractButton* backspace = nullptr;
        QAbstractButton* resetMicVolume = nullptr;
        QAbstractButton* resetSpeakerVolume = nullptr;
        QAbstractButton* speedDialToggle = nullptr;
    };

    explicit Bitmaps(const Targets& targets) : targets_(targets) {}

    // Every picture from appSettings.frmMain, then the toggle's look for a
    // panel that is shown or hidden.
    void LoadAll(bool speedDialPanelVisible);
    void LoadDialpadBackground();
    void UpdateSpeedDialButton(bool speedDialPanelVisible);
    // Drops the saved built-in glyphs and the toggle pictures.
    void FreeAll();

  private:
    struct Glyph
    {
        AnsiString lastName;
        std::optional<QPixmap> builtIn;
    };
    struct Toggle
    {
        AnsiString lastName;
        std::optional<QPixmap> picture;
    };

    void loadGlyph(QAbstractButton* button, const AnsiString& name, Glyph& glyph);
    void loadToggle(const AnsiString& name, Toggle& toggle);

    Targets targets_;
    AnsiString backgroundName_;
    Glyph backspace_, resetMic_, resetSpeaker_;
    Toggle hide_, show_;
};
