/*
 * Builds the dialog that edits one button record and runs it modally. The constructor creates the
 * controls page by page, fills the fixed lists and connects the handlers last. SetCfg then lends
 * the dialog a caller's record for one run: it loads the controls, blocks until the window closes
 * and lets go of the record. Whether the user applied the edit is told by the applied flag, which
 * is cleared before every run. The same dialog object can serve many edits, so state left by one
 * run has to be reset for the next.
 */
#include "buttons/ui/FormButtonEdit.h"

#include "buttons/ButtonType.h"
#include "config/Colors.h"
#include "settings_ui/AudioModuleLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// The shared dialog, empty until EditButton first needs it and emptied again by the dialog's
// destructor.
FormSlot<TfrmButtonEdit> frmButtonEdit;

namespace {

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression.
template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// Created without a parent, like the other controls here; the layout or container a control is
// added to gives it one.
QComboBox* dropDownList(const char* name)
{
    auto* box = named(new QComboBox, name);
    box->setEditable(false);
    return box;
}

QPushButton* ellipsis(const char* name)
{
    auto* b = named(new QPushButton("..."), name);
    // In a QDialog push buttons are auto-default, so Enter in a text field could press this one
    // and open a chooser.
    b->setAutoDefault(false);
    b->setFixedWidth(24);
    return b;
}

} // namespace

TfrmButtonEdit::TfrmButtonEdit(QWidget* owner)
    : QDialog(owner), colorDialogColor(RgbColor(128, 128, 128))
{
    setObjectName("frmButtonEdit");
    setWindowTitle("Edit button");
    resize(408, 482);

    cbType = dropDownList("cbType");
    cbType->setMaxVisibleItems(12);
    // Types are added in numeric order, so the row number in the list is the type's value. Sorting
    // or skipping entries would break that match.
    for (int t = 0; t < Button::kTypeCount; t++)
        cbType->addItem(Button::TypeName(Button::Type(t)));
    memoHelp = named(new QPlainTextEdit, "memoHelp");
    memoHelp->setReadOnly(true);
    memoHelp->setFrameShape(QFrame::NoFrame);
    // Four lines of help: the designed 48 px hold them only in the designed
    // font, and a scroll bar in less room has no slider left.
    const int helpLines = 4 * memoHelp->fontMetrics().lineSpacing() +
                          2 * static_cast<int>(std::ceil(memoHelp->document()->documentMargin()));
    // With a line spacing of 17 and a document margin of 4 this gives 4 * 17 + 2 * 4 = 76 pixels;
    // with a spacing of 9 the sum is 44 and the designed 48 is used.
    memoHelp->setFixedHeight(std::max(48, helpLines));
    QPalette helpPalette = memoHelp->palette();
    // Gives the text area the colour of a button face, so the read-only help looks like part of
    // the dialog and not like an input field.
    helpPalette.setColor(QPalette::Base, helpPalette.color(QPalette::Button));
    memoHelp->setPalette(helpPalette);
    edDescription = named(new QLineEdit, "edDescription");
    lblNumber = named(new QLabel("Number"), "lblNumber");
    edNumber = named(new QLineEdit, "edNumber");
    cbCaptionLines = dropDownList("cbCaptionLines");
    cbCaptionLines->addItems({"1", "2"});
    edDescription2 = named(new QLineEdit, "edDescription2");

    auto* top = new QGridLayout;
    top->addWidget(new QLabel("Type"), 0, 0);
    top->addWidget(cbType, 0, 1, 1, 3);
    top->addWidget(memoHelp, 1, 0, 1, 4);
    top->addWidget(new QLabel("Caption"), 2, 0);
    top->addWidget(edDescription, 2, 1);
    top->addWidget(lblNumber, 2, 2);
    top->addWidget(edNumber, 2, 3);
    top->addWidget(new QLabel("Caption lines"), 3, 0);
    top->addWidget(cbCaptionLines, 3, 1);
    top->addWidget(new QLabel("Caption #2"), 3, 2);
    top->addWidget(edDescription2, 3, 3);

    pageControl = named(new QTabWidget, "pageControl");
    // Both build methods create the pages that are added as tabs below, so they have to run first.
    buildVisualPage();
    buildBehaviorPages();
    pageControl->addTab(tsVisual, "Visual");
    pageControl->addTab(tsBehavior, "Behavior");
    pageControl->setCurrentWidget(tsVisual);

    btnClear = named(new QPushButton("Reset all"), "btnClear");
    btnApply = named(new QPushButton("Apply"), "btnApply");
    btnCancel = named(new QPushButton("Cancel"), "btnCancel");
    // Keeps Enter in a text field from applying, cancelling or resetting the edit by accident.
    for (QPushButton* b : {btnClear, btnApply, btnCancel})
        b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnClear);
    bottom->addStretch();
    bottom->addWidget(btnApply);
    bottom->addWidget(btnCancel);

    // Passing the dialog installs this as its main layout; the widgets in the nested layouts
    // become the dialog's children and are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The tabs take the spare height when the dialog grows, while the rows above and below keep
    // theirs.
    layout->addWidget(pageControl, 1);
    layout->addLayout(bottom);

    // The two module lists are created by buildBehaviorPages, so they can be filled only after it
    // has run.
    AudioModules::FillInputsList(cbSoundInputMod);
    AudioModules::FillOutputsList(cbSoundOutputMod);
    connectControls();
    // Between runs cfg points to the dialog's own record, not to one that belongs to a caller.
    cfg = &empty_;
}

TfrmButtonEdit::~TfrmButtonEdit()
{
    // EditButton creates a dialog only when the slot is empty, so a stale pointer here would make
    // it use a deleted object. A dialog that is not the shared one leaves the slot alone.
    if (frmButtonEdit == this)
        frmButtonEdit = nullptr;
}

void TfrmButtonEdit::buildVisualPage()
{
    tsVisual = named(new QWidget, "tsVisual");
    edHeight = named(new QLineEdit, "edHeight");
    edMarginTop = named(new QLineEdit, "edMarginTop");
    edMarginBottom = named(new QLineEdit, "edMarginBottom");
    cbBackgroundColor = dropDownList("cbBackgroundColor");
    // The row number is the colour's id, as with the types above. The cast to a byte requires
    // kColorCount to be no more than 256.
    for (int id = 0; id < kColorCount; id++)
        cbBackgroundColor->addItem(QString::fromStdString(GetColorName(uint8_t(id))));
    btnSelectBackgroundColor = ellipsis("btnSelectBackgroundColor");

    grboxBitmaps = named(new QGroupBox("Bitmaps (from \"img\" subdirectory)"), "grboxBitmaps");
    chbNoIcon = named(new QCheckBox("Do not show"), "chbNoIcon");
    edImgIdle = named(new QLineEdit, "edImgIdle");
    edImgTerminated = named(new QLineEdit, "edImgTerminated");
    edImgEarly = named(new QLineEdit, "edImgEarly");
    edImgConfirmed = named(new QLineEdit, "edImgConfirmed");
    btnSelectImgIdle = ellipsis("btnSelectImgIdle");
    btnSelectImgTerminated = ellipsis("btnSelectImgTerminated");
    btnSelectImgEarly = ellipsis("btnSelectImgEarly");
    btnSelectImgConfirmed = ellipsis("btnSelectImgConfirmed");
    auto* bitmaps = new QGridLayout(grboxBitmaps);
    bitmaps->addWidget(chbNoIcon, 0, 0, 1, 3);
    // The table copies the pointers, so the fields and buttons must exist before it is set up.
    // Each row keeps a label with the field and chooser that belong to it.
    const struct
    {
        const char* label;
        QLineEdit* edit;
        QPushButton* button;
    } rows[] = {
        {"Idle/invalid/non-BLF", edImgIdle, btnSelectImgIdle},
        {"BLF: terminated", edImgTerminated, btnSelectImgTerminated},
        {"BLF: early", edImgEarly, btnSelectImgEarly},
        {"BLF: confirmed", edImgConfirmed, btnSelectImgConfirmed},
    };
    // Row 0 holds the check box that spans all three columns.
    int row = 1;
    for (const auto& r : rows) {
        bitmaps->addWidget(new QLabel(r.label), row, 0);
        bitmaps->addWidget(r.edit, row, 1);
        bitmaps->addWidget(r.button, row, 2);
        row++;
    }

    auto* grid = new QGridLayout(tsVisual);
    grid->addWidget(new QLabel("Height"), 0, 0);
    grid->addWidget(edHeight, 0, 1);
    grid->addWidget(new QLabel("Top margin"), 1, 0);
    grid->addWidget(edMarginTop, 1, 1);
    grid->addWidget(new QLabel("Bottom margin"), 2, 0);
    grid->addWidget(edMarginBottom, 2, 1);
    grid->addWidget(new QLabel("Background color"), 3, 0);
    grid->addWidget(cbBackgroundColor, 3, 1);
    grid->addWidget(btnSelectBackgroundColor, 3, 2);
    grid->addWidget(grboxBitmaps, 4, 0, 1, 3);
    // The empty row below the last control takes the spare height and keeps the fields together at
    // the top. The behavior pages use the same device.
    grid->setRowStretch(5, 1);
}

// Creates one page for each group of button types with settings in common and stacks them, so that
// a single page shows at a time. showBehavior does the switching.
void TfrmButtonEdit::buildBehaviorPages()
{
    tsBehavior = named(new QWidget, "tsBehavior");
    pcBehavior = named(new QStackedWidget, "pcBehavior");
    auto* outer = new QVBoxLayout(tsBehavior);
    outer->addWidget(pcBehavior);

    // Stays empty: it is the page for button types that have no behavior settings.
    tsBehaviorNone = named(new QWidget, "tsBehaviorNone");

    tsBehaviorBlf = named(new QWidget, "tsBehaviorBlf");
    auto* overrides = new QGroupBox("BLF: override dialed number depending on state");
    auto* og = new QGridLayout(overrides);
    // Unlike the bitmap table, this one holds the addresses of the member pointers, because the
    // widgets do not exist yet. The loop creates each pair and stores it through those addresses,
    // so the members are unset until it has run.
    const struct
    {
        const char* text;
        QCheckBox** check;
        QLineEdit** edit;
        const char* checkName;
        const char* editName;
    } rows[] = {
        {"idle/invalid", &chbBlfOverrideIdle, &edBlfOverrideIdle, "chbBlfOverrideIdle",
         "edBlfOverrideIdle"},
        {"terminated", &chbBlfOverrideTerminated, &edBlfOverrideTerminated,
         "chbBlfOverrideTerminated", "edBlfOverrideTerminated"},
        {"early", &chbBlfOverrideEarly, &edBlfOverrideEarly, "chbBlfOverrideEarly",
         "edBlfOverrideEarly"},
        {"confirmed", &chbBlfOverrideConfirmed, &edBlfOverrideConfirmed, "chbBlfOverrideConfirmed",
         "edBlfOverrideConfirmed"},
    };
    int row = 0;
    for (const auto& r : rows) {
        *r.check = named(new QCheckBox(r.text), r.checkName);
        *r.edit = named(new QLineEdit, r.editName);
        og->addWidget(*r.check, row, 0);
        og->addWidget(*r.edit, row, 1);
        row++;
    }
    cbBlfActionDuringCall = dropDownList("cbBlfActionDuringCall");
    cbBlfActionDuringCall->addItems({"none", "send digits (DTMF)", "blind transfer"});
    edBlfDtmfPrefixDuringCall = named(new QLineEdit, "edBlfDtmfPrefixDuringCall");
    auto* blf = new QVBoxLayout(tsBehaviorBlf);
    blf->addWidget(overrides);
    blf->addWidget(new QLabel("BLF/Presence/SpeedDial action during call"));
    blf->addWidget(cbBlfActionDuringCall);
    blf->addWidget(new QLabel("BLF/Presence/SpeedDial DTMF prefix during call"));
    blf->addWidget(edBlfDtmfPrefixDuringCall);
    blf->addStretch();

    tsBehaviorPaging = named(new QWidget, "tsBehaviorPaging");
    edPagingTxWaveFile = named(new QLineEdit, "edPagingTxWaveFile");
    btnSelectWave = ellipsis("btnSelectWave");
    cbPagingTxCodec = named(new QComboBox, "cbPagingTxCodec");
    // The codec and packet time lists are suggestions: being editable, they also accept a typed
    // value that is not listed.
    cbPagingTxCodec->setEditable(true);
    cbPagingTxCodec->addItems({"PCMA", "PCMU", "G722", "L16/44100"});
    cbPagingTxPtime = named(new QComboBox, "cbPagingTxPtime");
    cbPagingTxPtime->setEditable(true);
    cbPagingTxPtime->addItems({"40", "20", "10"});
    auto* paging = new QGridLayout(tsBehaviorPaging);
    paging->addWidget(new QLabel("Wave file (from app directory)"), 0, 0);
    paging->addWidget(edPagingTxWaveFile, 0, 1);
    paging->addWidget(btnSelectWave, 0, 2);
    paging->addWidget(new QLabel("Codec"), 1, 0);
    paging->addWidget(cbPagingTxCodec, 1, 1);
    paging->addWidget(new QLabel("Ptime [ms]"), 2, 0);
    paging->addWidget(cbPagingTxPtime, 2, 1);
    paging->setRowStretch(3, 1);

    tsBehaviorScript = named(new QWidget, "tsBehaviorScript");
    edScriptFile = named(new QLineEdit, "edScriptFile");
    btnSelectScript = ellipsis("btnSelectScript");
    btnSelectedScriptOnButtonEdit = named(new QToolButton, "btnSelectedScriptOnButtonEdit");
    // Taken from the current widget style, so the button needs no image file of its own.
    btnSelectedScriptOnButtonEdit->setIcon(
        style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnSelectedScriptOnButtonEdit->setToolTip("Edit script");
    auto* script = new QGridLayout(tsBehaviorScript);
    script->addWidget(new QLabel("Script file (\\script subdir)"), 0, 0);
    script->addWidget(edScriptFile, 0, 1);
    script->addWidget(btnSelectScript, 0, 2);
    script->addWidget(btnSelectedScriptOnButtonEdit, 0, 3);
    script->setRowStretch(1, 1);

    tsBehaviorExecute = named(new QWidget, "tsBehaviorExecute");
    edArg1 = named(new QLineEdit, "edArg1");
    auto* execute = new QGridLayout(tsBehaviorExecute);
    execute->addWidget(new QLabel("Argument 1"), 0, 0);
    execute->addWidget(edArg1, 0, 1);
    execute->setRowStretch(1, 1);

    tsBehaviorSwitchAudioSource = named(new QWidget, "tsBehaviorSwitchAudioSource");
    cbSoundInputMod = dropDownList("cbSoundInputMod");
    lblSoundInputDevice = named(new QLabel("Device"), "lblSoundInputDevice");
    cbSoundInputDev = dropDownList("cbSoundInputDev");
    edSoundInputWave = named(new QLineEdit, "edSoundInputWave");
    btnSelectWaveFile = ellipsis("btnSelectWaveFile");
    auto* source = new QGridLayout(tsBehaviorSwitchAudioSource);
    source->addWidget(new QLabel("Module"), 0, 0);
    source->addWidget(cbSoundInputMod, 0, 1, 1, 2);
    source->addWidget(lblSoundInputDevice, 1, 0);
    source->addWidget(cbSoundInputDev, 1, 1, 1, 2);
    source->addWidget(edSoundInputWave, 2, 1);
    source->addWidget(btnSelectWaveFile, 2, 2);
    source->setRowStretch(3, 1);

    tsBehaviorSwitchAudioPlayer = named(new QWidget, "tsBehaviorSwitchAudioPlayer");
    cbSoundOutputMod = dropDownList("cbSoundOutputMod");
    lblSoundOutputDev = named(new QLabel("Device"), "lblSoundOutputDev");
    cbSoundOutputDev = dropDownList("cbSoundOutputDev");
    auto* output = new QGridLayout(tsBehaviorSwitchAudioPlayer);
    output->addWidget(new QLabel("Module"), 0, 0);
    output->addWidget(cbSoundOutputMod, 0, 1);
    output->addWidget(lblSoundOutputDev, 1, 0);
    output->addWidget(cbSoundOutputDev, 1, 1);
    output->setRowStretch(2, 1);

    // Adding a page hands its ownership to the stack. Pages are selected by pointer and not by
    // index, so their order here has no effect, but a page left out could not be shown.
    for (QWidget* page :
         {tsBehaviorNone, tsBehaviorBlf, tsBehaviorPaging, tsBehaviorScript, tsBehaviorExecute,
          tsBehaviorSwitchAudioSource, tsBehaviorSwitchAudioPlayer})
        pcBehavior->addWidget(page);
    pcBehavior->setCurrentWidget(tsBehaviorNone);
}

void TfrmButtonEdit::connectControls()
{
    // User choices only: filling a list in code runs no handler.
    connect(cbType, &QComboBox::activated, this, [this] { cbTypeChange(); });
    connect(cbBackgroundColor, &QComboBox::activated, this, [this] { cbBackgroundColorChange(); });
    connect(cbSoundInputMod, &QComboBox::activated, this, [this] { cbSoundInputModChange(); });
    connect(cbSoundOutputMod, &QComboBox::activated, this, [this] { cbSoundOutputModChange(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(btnSelectBackgroundColor, &QPushButton::clicked, this, [this] { SelectColorClick(); });
    // The four choosers share one handler, which tells them apart by the button passed to it. The
    // pointer is captured by value because the loop variable is gone by the time of a click.
    for (QPushButton* b :
         {btnSelectImgIdle, btnSelectImgTerminated, btnSelectImgEarly, btnSelectImgConfirmed})
        connect(b, &QPushButton::clicked, this, [this, b] { SelectImgClick(b); });
    connect(btnSelectWave, &QPushButton::clicked, this, [this] { btnSelectWaveClick(); });
    connect(btnSelectScript, &QPushButton::clicked, this, [this] { btnSelectScriptClick(); });
    connect(btnSelectedScriptOnButtonEdit, &QToolButton::clicked, this,
            [this] { btnSelectedScriptOnButtonEditClick(btnSelectedScriptOnButtonEdit); });
    connect(btnSelectWaveFile, &QPushButton::clicked, this, [this] { btnSelectWaveFileClick(); });
}

void TfrmButtonEdit::showEvent(QShowEvent* event)
{
    // Clears the flag on showing as well, so a dialog opened without SetCfg does not carry over
    // the result of an earlier run.
    applied = false;
    QDialog::showEvent(event);
}

// Edits conf in a modal run and returns the dialog's result code. The record must stay alive until
// the call returns; null opens nothing and gives Rejected.
int TfrmButtonEdit::SetCfg(ButtonConf* conf)
{
    if (!conf)
        return QDialog::Rejected;
    // Set before LoadControls, which takes no argument and so depends on the members being ready.
    cfg = conf;
    refreshAudioDevices = true;
    applied = false;
    LoadControls();
    // Runs its own event loop, so the handlers do their work inside this call and the caller
    // waits.
    const int result = exec();
    // The caller's record may be a local variable, as in EditButton, and would leave a dangling
    // pointer here once that function returns.
    cfg = &empty_;
    return result;
}

void TfrmButtonEdit::showBehavior(QWidget* page)
{
    // Null selects the empty page, so a type without settings does not keep showing the page of
    // the type chosen before it.
    pcBehavior->setCurrentWidget(page ? page : tsBehaviorNone);
}
