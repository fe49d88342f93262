#include "settings_ui/pages/OpusPage.h"

#include "config/Settings.h"
#include "settings_ui/FormUaConfOpus.h"

#include <QVBoxLayout>

OpusPage::OpusPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsUaConfOpus");
    frmUaConfOpus = new TfrmUaConfOpus(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frmUaConfOpus);
}

void OpusPage::Fill(Settings& cfg)
{
    frmUaConfOpus->SetCfg(&cfg.uaConf.opus);
}

bool OpusPage::ReadBack(Settings&)
{
    // The panel writes into the record it was bound to by Fill: the same
    // working copy.
    frmUaConfOpus->Apply();
    return true;
}
