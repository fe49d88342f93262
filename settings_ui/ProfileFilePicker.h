#pragma once

#include <string>

class QWidget;

// File pickers of the settings window that keep the configuration portable:
// a picked file is stored by its bare name and found again in a fixed folder
// of the profile directory.

// True when `file` lies directly in `folder`: both directories are compared
// after resolving symbolic links, "." and "..", byte for byte (on this
// system "Ring" and "ring" are two folders). A file of a subfolder is not in
// the folder.
bool FileIsInFolder(const std::string& file, const std::string& folder);

enum class PickResult
{
    Cancelled,
    Refused,
    Picked
};

// Opens a file dialog in `folder` proposing `folder/current`; on OK a file
// lying directly in `folder` gives its bare name in `name` (Picked); a file
// from elsewhere shows `refusal` in a warning box titled with the owner
// window's caption and leaves `name` alone (Refused).
PickResult PickFileInFolder(QWidget* owner, const std::string& folder, const std::string& current,
                            const std::string& filter, const std::string& refusal,
                            std::string& name);

// The image pickers: the dialog starts in the profile's "img" folder and
// proposes `current` there when that file exists; on OK `name` is the bare
// name of the chosen file, from whatever folder (the program looks for it in
// "img"). `icon` picks the icon filter instead of the bitmap one.
bool PickImageName(QWidget* owner, const std::string& current, bool icon, std::string& name);

// The WAVE filter of the ring and sound pickers.
constexpr const char* kWaveFilter = "WAVE files (*.wav)|*.wav";

// A name that stays inside its folder: not empty, no '/', not "." or "..".
bool IsBareFileName(const std::string& name);

// A warning box owned by `owner`'s window and titled with its caption.
void WarnInWindow(QWidget* owner, const std::string& text);
