// The main window's controls, menus, actions and timers as the form
// defines them; behaviour is connected in FormMain.cpp.
#include "app/BuiltInImages.h"
#include "app/FormMain.h"
#include "app/StatusTipFilter.h"
#include "app/WrappingMenuBar.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Hands the object back with its own type, so a widget can be created, named and stored in its
// member in a single expression.
template <class T> T* named(T* object, const char* name)
{
    object->setObjectName(name);
    return object;
}

// The parent owns the button. Auto-raise hides the frame until the mouse is over it; callers that
// want a permanent frame, such as the dial keys, switch it off again afterwards.
QToolButton* speedButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = named(new QToolButton(parent), name);
    button->setText(caption);
    button->setAutoRaise(true);
    return button;
}

// The owner deletes the action. It has no effect when triggered until something is connected to
// it, and it shows up nowhere until it is added to a menu.
QAction* action(QObject* owner, const char* name, const QString& caption)
{
    auto* a = named(new QAction(caption, owner), name);
    return a;
}

// Both ends of the range are included, so the slider yields 10 to 512 and cannot reach 0. A value
// outside the range given to setValue is clamped to the nearer end.
QSlider* volumeSlider(QWidget* parent, const char* name)
{
    auto* slider = named(new QSlider(Qt::Vertical, parent), name);
    slider->setRange(10, 512);
    slider->setTickInterval(20);
    slider->setTickPosition(QSlider::TicksRight);
    return slider;
}

} // namespace

// Builds from the outside in: the window frame, the two side-by-side panels, then the rows of the
// phone panel from top to bottom. Each helper needs what came before it: buildDialpad fills the
// tsDialpad page, so that page must exist by then. The menus and timers come last. Nothing here
// starts a timer, and the button, contact and history pages are added later by buildDataPages,
// which relies on the layouts set here.
void TfrmMain::buildControls()
{
    setObjectName("frmMain");
    setWindowTitle("Kelm - Dorvane");
    // Single fixed border with the system menu and the minimise box only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    StatusBar = named(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    setStatusBar(StatusBar);
    installEventFilter(new StatusTipFilter(this));

    auto* client = named(new QWidget(this), "pnlClient");
    auto* clientLayout = new QHBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    setCentralWidget(client);

    pnlMain = named(new QWidget(client), "pnlMain");
    // The phone panel keeps this width whatever the window does; only the speed dial panel beside
    // it and the stretch after it can vary.
    pnlMain->setFixedWidth(258);
    clientLayout->addWidget(pnlMain);
    pnlSpeedDial = named(new QWidget(client), "pnlSpeedDial");
    auto* speedDialLayout = new QHBoxLayout(pnlSpeedDial);
    speedDialLayout->setContentsMargins(2, 0, 2, 0);
    speedDialLayout->setSpacing(0);
    clientLayout->addWidget(pnlSpeedDial);
    // Takes the width that neither panel claims, which keeps both of them at the left edge.
    clientLayout->addStretch();

    auto* main = new QVBoxLayout(pnlMain);
    main->setContentsMargins(4, 4, 4, 2);
    main->setSpacing(3);

    auto* numberRow = new QHBoxLayout;
    cbCallURI = named(new QComboBox(pnlMain), "cbCallURI");
    cbCallURI->setEditable(true);
    // Without this, pressing Enter in the editable box would add the typed text to the list, which
    // is meant to hold just the targets that UpdateCallUriHistory puts there.
    cbCallURI->setInsertPolicy(QComboBox::NoInsert);
    QFont numberFont = cbCallURI->font();
    numberFont.setBold(true);
    numberFont.setPixelSize(16);
    cbCallURI->setFont(numberFont);
    numberRow->addWidget(cbCallURI, 1);
    btnBackspace = speedButton(pnlMain, "btnBackspace", QString());
    btnBackspace->setIcon(QIcon(BuiltInImages::BackspaceGlyph()));
    numberRow->addWidget(btnBackspace);
    btnSpeedDialPanel = speedButton(pnlMain, "btnSpeedDialPanel", "<<");
    numberRow->addWidget(btnSpeedDialPanel);
    main->addLayout(numberRow);

    lbl2ndPartyDesc = named(new QLabel("lbl2ndPartyDesc", pnlMain), "lbl2ndPartyDesc");
    lbl2ndParty = named(new QLabel("lbl2ndParty", pnlMain), "lbl2ndParty");
    lblCallState = named(new QLabel("lblCallState", pnlMain), "lblCallState");
    // Peer names and reasons come from the network: never rich text.
    for (QLabel* label : {lbl2ndPartyDesc, lbl2ndParty, lblCallState}) {
        label->setTextFormat(Qt::PlainText);
        main->addWidget(label);
    }

    auto* callRow = new QHBoxLayout;
    btnMakeCall = speedButton(pnlMain, "btnMakeCall", "Chamar/Atender");
    btnHangup = speedButton(pnlMain, "btnHangup", "Gancho");
    // These two undo the flat look that speedButton gives, and the expanding width policy makes
    // them share the whole row.
    for (QToolButton* b : {btnMakeCall, btnHangup}) {
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
        b->setAutoRaise(false);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        callRow->addWidget(b);
    }
    main->addLayout(callRow);

    pcMain = named(new QTabWidget(pnlMain), "pcMain");
    // The pages are created without a parent; addTab gives them one, and the tab widget owns them
    // from then on.
    tsDialpad = named(new QWidget, "tsDialpad");
    tsContacts = named(new QWidget, "tsContacts");
    tsHistory = named(new QWidget, "tsHistory");
    pcMain->addTab(tsDialpad, "Teclado");
    pcMain->addTab(tsContacts, "Contatos");
    // The accented letter is written as its UTF-8 bytes, so the caption does not depend on the
    // encoding of the source file. The second escape ends at the r because that is not a hex
    // digit; a letter from a to f there would be read as part of it.
    pcMain->addTab(tsHistory, QString::fromUtf8("Hist\xC3\xB3rico"));
    // The dialpad page is left out because buildDialpad gives it a layout of its own, and a widget
    // can have only one. buildDataPages later reaches these two through layout(), so they must not
    // be null.
    for (QWidget* page : {tsContacts, tsHistory}) {
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
    }
    // The stretch factor gives the tabs all the height that the rows above leave over.
    main->addWidget(pcMain, 1);
    buildDialpad();

    imgListIcons = named(new ImageList(this), "imgListIcons");
    imgListIcons->images.push_back(BuiltInImages::TrayNotification());

    openDialogCsv.parent = this;
    openDialogCsv.title = "Open CSV file";
    openDialogCsv.filter = "CSV files (*.csv)|*.csv|All files (*.*)|*.*";

    buildMenus();
    buildTimers();
}

// The page is a column: the keys and the two volume sliders side by side, the transfer field below
// them, and at the bottom the panel for the basic buttons, which takes the remaining height.
void TfrmMain::buildDialpad()
{
    imgDialpadBackground = named(new QLabel(tsDialpad), "imgDialpadBackground");
    imgDialpadBackground->setScaledContents(false);
    // The background belongs to no layout, so it does not push the keys aside; it has to stay at
    // the bottom of the stacking order or it would cover them.
    imgDialpadBackground->lower();

    auto* page = new QVBoxLayout(tsDialpad);
    page->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    auto* keys = new QGridLayout;
    keys->setSpacing(2);
    static const char* const captions[12] = {"1", "2", "3", "4", "5", "6",
                                             "7", "8", "9", "*", "0", "#"};
    static const char* const names[12] = {"btnDial1", "btnDial2",    "btnDial3", "btnDial4",
                                          "btnDial5", "btnDial6",    "btnDial7", "btnDial8",
                                          "btnDial9", "btnDialStar", "btnDial0", "btnDialHash"};
    // Both tables and btnDial share one index, which follows the key positions and not the digits.
    // Index 10 is the 0 key: 10 / 3 is row 3 and 10 % 3 is column 1, below the 8. btnDial[0] is
    // therefore the 1 key.
    for (int i = 0; i < 12; i++) {
        btnDial[i] = speedButton(tsDialpad, names[i], captions[i]);
        btnDial[i]->setAutoRaise(false);
        btnDial[i]->setFixedSize(40, 32);
        keys->addWidget(btnDial[i], i / 3, i % 3);
    }
    top->addLayout(keys);

    trbarSoftvolMic = volumeSlider(tsDialpad, "trbarSoftvolMic");
    trbarSoftvolSpeaker = volumeSlider(tsDialpad, "trbarSoftvolSpeaker");
    btnResetMicVolume = speedButton(tsDialpad, "btnResetMicVolume", QString());
    btnResetMicVolume->setToolTip("Reset audio input volume");
    btnResetSpeakerVolume = speedButton(tsDialpad, "btnResetSpeakerVolume", QString());
    btnResetSpeakerVolume->setToolTip("Reset audio output volume");
    for (QToolButton* b : {btnResetMicVolume, btnResetSpeakerVolume})
        b->setIcon(QIcon(BuiltInImages::ResetVolumeGlyph()));
    // Each slider stands above its own reset button, the microphone's column first. The slider has
    // the stretch, so the button keeps its natural height.
    for (auto [slider, reset] : {std::pair{trbarSoftvolMic, btnResetMicVolume},
                                 std::pair{trbarSoftvolSpeaker, btnResetSpeakerVolume}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(slider, 1);
        column->addWidget(reset);
        top->addLayout(column);
    }
    page->addLayout(top);

    edTransfer = named(new QLineEdit(tsDialpad), "edTransfer");
    page->addWidget(edTransfer);
    pnlButtonsBasic = named(new QWidget(tsDialpad), "pnlButtonsBasic");
    // buildDataPages puts the first button container into this layout.
    auto* basic = new QVBoxLayout(pnlButtonsBasic);
    basic->setContentsMargins(0, 0, 0, 0);
    page->addWidget(pnlButtonsBasic, 1);
}

// The actions come first because the menu items are linked to them by pointer. Items created with
// nullptr do nothing by themselves and need a handler connected elsewhere.
void TfrmMain::buildMenus()
{
    actShowAbout = action(this, "actShowAbout", "About");
    actShowSettings = action(this, "actShowSettings", "Settings");
    actShowLog = action(this, "actShowLog", "Log");
    actExit = action(this, "actExit", "Exit");
    actContactsCsvImport = action(this, "actContactsCsvImport", "Import contacts from CSV file");

    // The window is as narrow as its phone panel: the menus wrap into more
    // rows rather than hide, and the window grows by them, not the panel
    // shrinks.
    MainMenu = named(new WrappingMenuBar(this), "MainMenu");
    setMenuBar(MainMenu);
    MainMenu->onExtraHeightChanged = [this](int change) {
        // Equal minimum and maximum mean that the height is fixed, and a fixed window cannot grow
        // by itself. The argument is a difference, not a total: at a fixed 400, a change of 20
        // gives 420 and a later -20 restores 400. A window with a free height is left to its
        // layout.
        if (minimumHeight() == maximumHeight())
            setFixedHeight(maximumHeight() + change);
    };
    // Menu items linked to an action run it; their own captions stay.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, QAction* linked) {
        // The item is an action of its own, so its caption can differ from the linked one, but a
        // change to the linked action's text or enabled state does not reach it. The linked action
        // is also the context of the connection, which ends when that action is destroyed.
        QAction* a = action(this, name, caption);
        menu->addAction(a);
        if (linked)
            connect(a, &QAction::triggered, linked, [linked] { linked->trigger(); });
        return a;
    };

    miFile = named(MainMenu->addMenu("Programa"), "miFile");
    miMinimizeTray = item(miFile, "miMinimizeTray", "Minim. para o tray", nullptr);
    miExit = item(miFile, "miExit", "Sair", actExit);
    miView = named(MainMenu->addMenu("ver"), "miView");
    miViewLog = item(miView, "miViewLog", "Log", actShowLog);
    miSettings =
        named(MainMenu->addMenu(QString::fromUtf8("configura\xC3\xA7\xC3\xA3o")), "miSettings");
    // Enabled once the engine reports its start.
    miSettings->setEnabled(false);
    // This action is the menu's entry in the menu bar, so it has to be enabled again along with
    // the menu.
    miSettings->menuAction()->setEnabled(false);
    miCommonSettings = item(miSettings, "miCommonSettings", "config. de conta", actShowSettings);
    miSettingsPatch =
        item(miSettings, "miSettingsPatch", "Patch / update settings with JSON", nullptr);
    ImportcontactsfromCSVfile1 = item(miSettings, "ImportcontactsfromCSVfile1",
                                      actContactsCsvImport->text(), actContactsCsvImport);
    miClearCallsHistory = item(miSettings, "miClearCallsHistory", "Clear calls history", nullptr);
    miTools = named(MainMenu->addMenu("Ferramentas"), "miTools");
    miScripting = item(miTools, "miScripting", "Script window", nullptr);
    miMessages = item(miTools, "miMessages", "Messages", nullptr);
    miHelp = named(MainMenu->addMenu("Ajuda"), "miHelp");
    miTroubleshooting = item(miHelp, "miTroubleshooting", "Troubleshooting", nullptr);
    miAbout = item(miHelp, "miAbout", "Sobre", actShowAbout);

    // This menu is not part of the menu bar and has to be popped up by other code. Its exit item
    // triggers the same action as the one in the first menu, under a different caption.
    popupTray = named(new QMenu(this), "popupTray");
    miTrayExit = item(popupTray, "miTrayExit", actExit->text(), actExit);
}

void TfrmMain::buildTimers()
{
    // One row for each timer. Holding the address of the window's member lets the loop below store
    // the new timer in it.
    struct TimerDef
    {
        QTimer** timer;
        const char* name;
        // In milliseconds. The timers repeat, as QTimer does by default, so once started
        // tmrCallbackPoll fires up to about 100 times a second until it is stopped.
        int interval;
    };
    const TimerDef timers[] = {
        {&tmrStartup, "tmrStartup", 1000},       {&tmrCallbackPoll, "tmrCallbackPoll", 10},
        {&tmrBackspace, "tmrBackspace", 166},    {&tmrAutoAnswer, "tmrAutoAnswer", 1000},
        {&tmrAntirepeat, "tmrAntirepeat", 1000}, {&tmrScript, "tmrScript", 1000},
        {&tmrScript2, "tmrScript2", 1000},       {&tmrClearCallState, "tmrClearCallState", 8000},
    };
    for (const TimerDef& def : timers) {
        *def.timer = named(new QTimer(this), def.name);
        (*def.timer)->setInterval(def.interval);
    }
}
