/*
 * Lays out nine rows of ring WAVE names, the default and eight Bellcore rings, and moves their
 * text to and from the settings through field bindings. The row number links an edit, its button
 * and its stored string, which Field looks up. Fill also keeps the address of the settings it was
 * given, so that object must outlive later clicks on the pickers.
 */
#include "settings_ui/pages/RingPage.h"

#include "config/Paths.h"
#include "config/Settings.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/ProfileFilePicker.h"

#include <QLineEdit>
#include <QPushButton>

using namespace FieldConvert;

RingPage::RingPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsRing");
    PageLayout l(this);
    for (int i = 0; i < static_cast<int>(edits.size()); ++i) {
        const std::string suffix = i == 0 ? "Default" : "BellcoreDr" + std::to_string(i);
        const std::string label = i == 0 ? "Default ring" : "Bellcore-dr" + std::to_string(i);
        const std::string edit = "edRing" + suffix;
        const std::string button = "btnRingSelect" + suffix;
        edits[i] = l.FileEdit(edit.c_str(), label.c_str(), button.c_str(), &buttons[i]);
        fields.Add(edits[i], [this, i](Settings& s) -> std::string& { return Field(s, i); });
        connect(buttons[i], &QPushButton::clicked, this, [this, i] { btnRingSelectClick(i); });
    }
    l.Stretch();
}

std::string& RingPage::Field(Settings& s, int which) const
{
    // Bellcore rings are rows 1 to 8 but are stored from index 0: row 3, "Bellcore-dr3", is
    // Bellcore[2].
    return which == 0 ? s.Ring.DefaultRing : s.Ring.Bellcore[which - 1];
}

void RingPage::Fill(Settings& s)
{
    cfg = &s;
    fields.Fill(s);
}

bool RingPage::ReadBack(Settings& s)
{
    fields.ReadBack(s);
    return true;
}

void RingPage::btnRingSelectClick(int which)
{
    std::string name;
    if (PickFileInFolder(
            this, Paths::GetProfileDir(), ToText(edits[which]->text()), kWaveFilter,
            "Ring file was not updated.\nFor portability ring WAVE files must be placed in "
            "application directory.",
            name) != PickResult::Picked)
        return;
    // A picked name reaches the settings at once, without waiting for ReadBack; before the first
    // Fill there is no settings object and only the edit changes.
    if (cfg)
        Field(*cfg, which) = name;
    edits[which]->setText(FromText(name));
}
