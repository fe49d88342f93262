#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures the program ships, drawn here so that no image file is
// needed: the program icon, the glyphs of the backspace and the two volume
// reset buttons, and the tray notification image. Needs a QGuiApplication.
namespace BuiltInImages {

QIcon ProgramIcon();
QPixmap BackspaceGlyph();
QPixmap ResetVolumeGlyph();
QPixmap TrayNotification();

} // namespace BuiltInImages
