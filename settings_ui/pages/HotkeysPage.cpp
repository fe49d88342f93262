/*
 * Hosts the hot-key panel, which gets the address of the settings' own list; those settings must
 * therefore outlive its use, and ReadBack has nothing left to copy.
 */
#include "settings_ui/pages/HotkeysPage.h"

#include "config/Settings.h"
#include "settings_ui/FormHotkeys.h"

#include <QVBoxLayout>

HotkeysPage::HotkeysPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsHotkeys");
    frmHotkeys = new TfrmHotkeys(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frmHotkeys);
}

void HotkeysPage::Fill(Settings& cfg)
{
    frmHotkeys->SetCfg(&cfg.hotkeyConf);
}

bool HotkeysPage::ReadBack(Settings&)
{
    return true;
}
