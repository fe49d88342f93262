/*
 * Moves codec names between a list of available and a list of enabled ones. Fill loads the
 * engine's names into the available list, then shifts the configured ones to the enabled list in
 * their stored order. Buttons and double clicks move the selected entries either way, and ReadBack
 * stores the enabled list from top to bottom. Only the first account is read or written.
 */
#include "settings_ui/pages/CodecsPage.h"

#include "config/Settings.h"
#include "engine/Ua.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace FieldConvert;
using namespace PageWidgets;

namespace {

// The selected entries of `from`, top to bottom, to the end of `to`.
void moveSelected(QListWidget* from, QListWidget* to)
{
    // The rows are noted first and nothing is removed until all texts are copied, because each
    // removal shifts the rows below it.
    std::vector<int> rows;
    for (int i = 0; i < from->count(); i++)
        if (from->item(i)->isSelected())
            rows.push_back(i);
    for (int row : rows)
        to->addItem(from->item(row)->text());
    // Bottom up, so the remaining row numbers stay right: of rows 1 and 3, row 3 goes first and
    // row 1 is still the same entry. takeItem only detaches an item, so it has to be deleted here.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        delete from->takeItem(*it);
}

QListWidget* codecList(QWidget* parent, const char* name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The order of the entries carries the preference, so the list must not sort them.
    l->setSortingEnabled(false);
    return l;
}

} // namespace

CodecsPage::CodecsPage(QWidget* parent, CodecSource codecs)
    : SettingsPage(parent), source(std::move(codecs))
{
    setObjectName("tsCodecs");
    // Tests the member, since the parameter has been moved from. The default asks for the engine
    // at each call, not now, so the page can be built before the engine has its list.
    if (!source)
        source = [](std::vector<AnsiString>& out) {
            return Ua::Instance()->GetAudioCodecList(out);
        };

    lboxAudioCodecsAvailable = codecList(this, "lboxAudioCodecsAvailable");
    lboxAudioCodecsEnabled = codecList(this, "lboxAudioCodecsEnabled");
    // The enabled list is reordered by dragging its entries.
    lboxAudioCodecsEnabled->setDragDropMode(QAbstractItemView::InternalMove);
    lboxAudioCodecsEnabled->setDefaultDropAction(Qt::MoveAction);
    btnAudioCodecEnable = Button(this, "btnAudioCodecEnable", "->");
    btnAudioCodecEnable->setToolTip("Enable selected codec");
    btnAudioCodecDisable = Button(this, "btnAudioCodecDisable", "<-");
    btnAudioCodecDisable->setToolTip("Disable selected codec");

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label(this, "Available audio codecs", lboxAudioCodecsAvailable), 0, 0);
    grid->addWidget(Label(this, "Enabled, in order of preference", lboxAudioCodecsEnabled), 0, 2);
    // Both lists span rows 1 to 4. The buttons take rows 2 and 3 between them, and the equal
    // stretch of rows 1 and 4 keeps them in the middle.
    grid->addWidget(lboxAudioCodecsAvailable, 1, 0, 4, 1);
    grid->addWidget(lboxAudioCodecsEnabled, 1, 2, 4, 1);
    grid->addWidget(btnAudioCodecEnable, 2, 1);
    grid->addWidget(btnAudioCodecDisable, 3, 1);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(4, 1);

    connect(btnAudioCodecEnable, &QPushButton::clicked, this,
            [this] { AudioCodecEnableSelected(); });
    connect(btnAudioCodecDisable, &QPushButton::clicked, this,
            [this] { AudioCodecDisableSelected(); });
    connect(lboxAudioCodecsAvailable, &QListWidget::itemDoubleClicked, this,
            [this] { AudioCodecEnableSelected(); });
    connect(lboxAudioCodecsEnabled, &QListWidget::itemDoubleClicked, this,
            [this] { AudioCodecDisableSelected(); });
}

void CodecsPage::AudioCodecEnableSelected()
{
    moveSelected(lboxAudioCodecsAvailable, lboxAudioCodecsEnabled);
}

void CodecsPage::AudioCodecDisableSelected()
{
    moveSelected(lboxAudioCodecsEnabled, lboxAudioCodecsAvailable);
}

void CodecsPage::Fill(Settings& cfg)
{
    lboxAudioCodecsAvailable->clear();
    std::vector<AnsiString> codecs;
    // On any other result the available list stays empty, so no configured name is found below and
    // both lists end up empty, the state in which ReadBack keeps the stored codecs.
    if (source(codecs) == 0)
        for (const AnsiString& c : codecs)
            lboxAudioCodecsAvailable->addItem(FromText(c));
    // Cleared before the early return, so that without an account no entries of an earlier Fill
    // remain.
    lboxAudioCodecsEnabled->clear();
    if (cfg.uaConf.accounts.empty())
        return;
    // Each configured codec moves over from the engine's list; one the
    // engine does not offer shows nowhere.
    for (const AnsiString& name : cfg.uaConf.accounts.front().audio_codecs) {
        // Found items come in list order: the first is the topmost.
        const QList<QListWidgetItem*> found = lboxAudioCodecsAvailable->findItems(
            FromText(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
        // This also covers a name configured twice: its first turn removed the entry, so the
        // second finds nothing unless the engine lists the name twice.
        if (found.isEmpty())
            continue;
        // The text is copied before the next line deletes the item that holds it.
        lboxAudioCodecsEnabled->addItem(found.front()->text());
        delete lboxAudioCodecsAvailable->takeItem(lboxAudioCodecsAvailable->row(found.front()));
    }
}

bool CodecsPage::ReadBack(Settings& cfg)
{
    // Both lists empty: the engine has not built its list yet (the window
    // was opened before it started), so there is nothing to choose from
    // and the stored codecs stay.
    if (cfg.uaConf.accounts.empty() ||
        (lboxAudioCodecsAvailable->count() == 0 && lboxAudioCodecsEnabled->count() == 0))
        return true;
    // From here on the enabled list replaces the stored one completely: a stored codec that the
    // engine did not offer is dropped, and an empty enabled list stores no codecs.
    std::vector<std::string>& codecs = cfg.uaConf.accounts.front().audio_codecs;
    codecs.clear();
    for (int i = 0; i < lboxAudioCodecsEnabled->count(); i++)
        codecs.push_back(ToText(lboxAudioCodecsEnabled->item(i)->text()));
    return true;
}
