#pragma once

#include <QString>
#include <string>
#include <vector>

class QWidget;

// What a person would see cut or squeezed in a window as drawn now. Every
// visible control of the window is looked at:
// - no control is smaller than its minimum size hint, in either direction
//   (a direction whose size policy is Ignored excepted: such a control asks
//   to be given any size). Three kinds are judged by what they show instead:
//   a push button's width by its text (the style's least button width is a
//   look), a scroll area by its scroll bars, which are controls of their own,
//   and a text box also by holding one line of text; an empty label needs no
//   room;
// - no control reaches outside its parent, where it would be cut (contents
//   of a scroll area and the buttons of a programmable button panel, which
//   shows as many as its configured size holds, excepted);
// - the text of a label fits its contents rect (less the label's margin and
//   indent); a word-wrapped label's height for its width fits its height;
// - the text of a check box or radio button fits the room the style gives it
//   beside its indicator (one whose caption wraps: its height for its width
//   fits its height), a push button's text the room inside its bevel;
// - the text of every row of an item view (tree, table, list) in sight fits
//   its cell, with the style's text margins and the icon (an icon of its own
//   with its margins), and every header section's text fits the section.
// Each fault is one line naming the control by its path of object names.
std::vector<std::string> DrawnLayoutFaults(QWidget* window);

// The window as drawn, as a PNG under `folder` (made when missing) named
// `name`.png; false when it could not be written.
bool SaveWindowShot(QWidget* window, const QString& folder, const QString& name);
