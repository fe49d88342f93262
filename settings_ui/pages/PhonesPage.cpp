/*
 * Fills the page edge to edge with one TfrmPhones panel and binds it to phoneConf at every Fill.
 */
#include "settings_ui/pages/PhonesPage.h"

#include "config/Settings.h"
#include "settings_ui/FormPhones.h"

#include <QVBoxLayout>

PhonesPage::PhonesPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsPhones");
    frmPhones = new TfrmPhones(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frmPhones);
}

void PhonesPage::Fill(Settings& cfg)
{
    frmPhones->SetCfg(&cfg.phoneConf);
}

// Nothing is left to store, since edits go straight into the bound list.
bool PhonesPage::ReadBack(Settings&)
{
    return true;
}
