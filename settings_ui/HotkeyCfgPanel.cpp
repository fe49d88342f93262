/*
 * Edits one hotkey binding in place through a single row of controls. The constructor only lays
 * the row out; Start fills it from the binding and connects the handlers last. From then on a
 * user's change runs UpdateCfg, which rewrites the binding from all the controls, with no separate
 * apply step. Forget ends this by dropping both the handlers and the pointer.
 */
#include "settings_ui/HotkeyCfgPanel.h"

#include "config/KeybKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <algorithm>

namespace {

// An entry's index is cast to HotKeyConf::Action::Type and back, so the order must follow that
// enum.
const char* const actionNames[] = {
    "none",   "show/hide app", "button #",        "answer",
    "hangup", "redial",        "call: clipboard", "show/hide sidecar",
};
constexpr int actionCount = static_cast<int>(sizeof(actionNames) / sizeof(actionNames[0]));
// Programmable buttons 0 to 194.
constexpr int buttonIdCount = 195;

QCheckBox* checkBox(QWidget* parent, const char* name, int x)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    box->setGeometry(x, 8, 20, 17);
    return box;
}

QComboBox* dropDown(QWidget* parent, const char* name, int x, int width)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    box->setGeometry(x, 5, width, 21);
    return box;
}

} // namespace

// The result is never null: type 2 gives "button #", while -1 or 8 lies outside the eight names
// and gives an empty text.
const char* THotkeyCfgPanel::ActionName(int type)
{
    return type >= 0 && type < actionCount ? actionNames[type] : "";
}

// Only the binding's address is kept, so the binding must stay in place until Forget is called.
// The lists are empty until Start runs.
THotkeyCfgPanel::THotkeyCfgPanel(QWidget* owner, HotKeyConf& binding)
    : QWidget(owner), cfg(&binding)
{
    setObjectName("HotkeyCfgPanel");
    chbGlobal = checkBox(this, "chbGlobal", 16);
    chbCtrl = checkBox(this, "chbCtrl", 48);
    chbShift = checkBox(this, "chbShift", 72);
    chbAlt = checkBox(this, "chbAlt", 96);
    cbKey = dropDown(this, "cbKey", 120, 160);
    cbAction = dropDown(this, "cbAction", 310, 100);
    cbId = dropDown(this, "cbId", 430, 40);
    btnRemove = new QPushButton("X", this);
    btnRemove->setObjectName("btnRemove");
    btnRemove->setGeometry(498, 5, 24, 20);
    fitControls();
}

void THotkeyCfgPanel::fitControls()
{
    // The designed places are kept where the fonts and the style allow:
    // a control the style needs larger grows to its minimum size hint, and
    // the ones to its right move along, keeping the designed gaps.
    QWidget* const row[] = {chbGlobal, chbCtrl, chbShift, chbAlt, cbKey, cbAction, cbId, btnRemove};
    // The shift adds up along the row. If chbGlobal needs 24 px instead of 20, shift becomes 4 and
    // chbCtrl moves from 48 to 52; any further growth is added for the controls after it.
    int shift = 0;
    int right = 0;
    for (QWidget* w : row) {
        const QSize min = w->minimumSizeHint();
        QRect r = w->geometry().translated(shift, 0);
        const int grow = std::max(0, min.width() - r.width());
        r.setWidth(r.width() + grow);
        r.setHeight(std::max(r.height(), min.height()));
        w->setGeometry(r);
        shift += grow;
        right = r.right() + 1;
    }
    // The designed row is 540 wide, 18 px beyond the last control.
    setFixedSize(std::max(540, right + 18), 32);
}

void THotkeyCfgPanel::detachHandlers()
{
    for (const QMetaObject::Connection& c : handlers)
        disconnect(c);
    handlers.clear();
}

void THotkeyCfgPanel::Start()
{
    // Filling the lists emits currentIndexChanged. With handlers from an earlier Start still
    // connected, UpdateCfg would write half-filled controls into the binding. Detaching also keeps
    // a repeated Start from connecting everything twice.
    detachHandlers();
    if (!cfg)
        return;
    cbKey->clear();
    // Entries are added in table order, so UpdateCfg can use the selected index directly with
    // Keybkeys::Get.
    for (int i = 0; i < Keybkeys::GetCount(); i++)
        cbKey->addItem(QString::fromUtf8(Keybkeys::Get(i).description));
    cbAction->clear();
    for (const char* name : actionNames)
        cbAction->addItem(name);
    cbId->clear();
    for (int i = 0; i < buttonIdCount; i++)
        cbId->addItem(QString::number(i));

    chbCtrl->setChecked(cfg->modifiers & HotKeyConf::MOD_CTRL);
    chbShift->setChecked(cfg->modifiers & HotKeyConf::MOD_SHIFT);
    chbAlt->setChecked(cfg->modifiers & HotKeyConf::MOD_ALT);
    cbKey->setCurrentIndex(Keybkeys::FindByName(cfg->keyCode.c_str()));
    const int type = cfg->action.type;
    cbAction->setCurrentIndex(type < actionCount ? type : -1);
    // An entry's index equals its id, so 0 to 194 can be shown. An id of 200 selects nothing and
    // leaves the list blank.
    cbId->setCurrentIndex(cfg->action.id >= 0 && cfg->action.id < buttonIdCount ? cfg->action.id
                                                                                : -1);
    chbGlobal->setChecked(cfg->global);
    // No handler is connected yet, so the id list's visibility has to be set by hand for the
    // values just filled in.
    UpdateActionTypeView();

    for (QCheckBox* box : {chbGlobal, chbCtrl, chbShift, chbAlt})
        handlers.push_back(connect(box, &QCheckBox::clicked, this, [this] { UpdateCfg(); }));
    for (QComboBox* box : {cbKey, cbAction, cbId})
        handlers.push_back(
            connect(box, &QComboBox::currentIndexChanged, this, [this] { UpdateCfg(); }));
}

void THotkeyCfgPanel::UpdateCfg()
{
    if (!cfg)
        return;
    int modifiers = 0;
    if (chbCtrl->isChecked())
        modifiers |= HotKeyConf::MOD_CTRL;
    if (chbShift->isChecked())
        modifiers |= HotKeyConf::MOD_SHIFT;
    if (chbAlt->isChecked())
        modifiers |= HotKeyConf::MOD_ALT;
    // The mask is built from zero, so an unticked box clears its bit.
    cfg->modifiers = modifiers;
    const int key = cbKey->currentIndex();
    cfg->keyCode = key >= 0 ? Keybkeys::Get(key).name : "";
    // The code is derived from the name just stored, which keeps the two fields in step.
    cfg->vk = Keybkeys::CodeByName(cfg->keyCode.c_str());
    cfg->global = chbGlobal->isChecked();
    // A stored type or id the lists cannot show stays as it was until the
    // user picks one; "nothing selected" is not a value of its own.
    if (cbAction->currentIndex() >= 0)
        cfg->action.type = static_cast<HotKeyConf::Action::Type>(cbAction->currentIndex());
    if (cbId->currentIndex() >= 0)
        cfg->action.id = cbId->currentIndex();
    UpdateActionTypeView();
}

// Hiding the list does not clear its selection: UpdateCfg still stores the id for other actions,
// and it reappears when the button action is chosen again.
void THotkeyCfgPanel::UpdateActionTypeView()
{
    cbId->setVisible(cbAction->currentIndex() == HotKeyConf::Action::TYPE_BUTTON);
}

// Must run before the binding is destroyed or moved while the panel still exists. Afterwards Start
// and UpdateCfg return at their null checks.
void THotkeyCfgPanel::Forget()
{
    detachHandlers();
    cfg = nullptr;
}
