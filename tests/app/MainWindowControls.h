#pragma once

#include "app/FormMain.h"
#include "buttons/ui/FormButtonContainer.h"
#include "tests/support/NamedChild.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

// The dial pad's twelve keys by their names: 1-9, *, 0, #.
inline std::array<QToolButton*, 12> dialButtons(const QObject* window)
{
    static const char* const names[12] = {"btnDial1", "btnDial2",    "btnDial3", "btnDial4",
                                          "btnDial5", "btnDial6",    "btnDial7", "btnDial8",
                                          "btnDial9", "btnDialStar", "btnDial0", "btnDialHash"};
    std::array<QToolButton*, 12> keys{};
    for (size_t i = 0; i < keys.size(); i++)
        keys[i] = child<QToolButton>(window, names[i]);
    return keys;
}

// The thirteen programmable-button panels, in the order of the window's
// tree: the basic panel's on the dial pad, then the speed-dial columns.
// Another count fails the test and throws.
inline std::array<TfrmButtonContainer*, 13> buttonContainers(const QObject* window)
{
    const std::vector<TfrmButtonContainer*> found =
        namedChildren<TfrmButtonContainer>(window, "frmButtonContainer");
    std::array<TfrmButtonContainer*, 13> panels{};
    if (found.size() != panels.size()) {
        const std::string what = "expected 13 button panels, found " + std::to_string(found.size());
        ADD_FAILURE() << what;
        throw std::runtime_error(what);
    }
    for (size_t i = 0; i < panels.size(); i++)
        panels[i] = found[i];
    return panels;
}

// The texts tests read most: the call-state label and the status line.
inline QString callStateText()
{
    return child<QLabel>(frmMain, "lblCallState")->text();
}
inline QString statusText()
{
    return child<QStatusBar>(frmMain, "StatusBar")->currentMessage();
}
