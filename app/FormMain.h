#pragma once

#include "app/Bitmaps.h"
#include "app/WrappingMenuBar.h"
#include "config/HotKeyConf.h"
#include "contacts/Contacts.h"
#include "platform/AnsiString.h"
#include "platform/Dialogs.h"
#include "scripting/ScriptHost.h"

#include <QMainWindow>
#include <array>
#include <memory>
#include <string>
#include <vector>

class CallSession;
class CallbackPoll;
class MainWindowPhoneHost;
class ContactsFileCheck;
class Settings;
class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QSlider;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;
class TfrmButtonContainer;
class TfrmTrayNotifier;
class TProgrammableButton;
class TfrmContacts;
class TfrmHistory;
class TrayIcon;
class Call;
struct ButtonConf;
struct Callback;

// The pictures of the tray notification (design time: the built-in one).
class ImageList : public QObject
{
  public:
    explicit ImageList(QObject* owner) : QObject(owner) {}
    std::vector<QPixmap> images;
};

// The main window: its controls, menus, actions and timers, its creation,
// the one start-up run and the whole shutdown. What the controls do lives in
// the units by concern that later grow around it; the window only owns them.
class TfrmMain : public QMainWindow
{
  public:
    explicit TfrmMain(QWidget* owner = nullptr);
    ~TfrmMain() override;

    // Lays the window out from the settings (run right after construction).
    void FormCreate();
    // Starts tmrStartup: its first tick runs tmrStartupTimer.
    void ScheduleStartup();
    // The one-shot start: engine, hot keys, plugins, scripts.
    void tmrStartupTimer();
    // Gives the tray notifier, when it is built, its title, handlers and
    // size from the settings.
    void SetUpTrayNotifier(TfrmTrayNotifier& notifier);
    // The one finalisation of the program; later calls return at once.
    void Finalize();
    bool Finalized() const;
    // Whether finalising may write the settings file (see settingsMayWrite).
    void SetSettingsMayWrite(bool mayWrite) { settingsMayWrite = mayWrite; }

    // Shutdown paths. The exit action (also the end by a signal):
    // finalise, stop the engine (a call is hung up and recorded, the
    // account unregistered), end the event loop.
    void actExitExecute();
    // The session manager asks to save: finalise only, the engine keeps
    // running (the session may go on).
    void OnEndSession();

    void actShowSettingsExecute();

    void UpdateCallUriHistory();
    void RegisterGlobalHotKeys();
    // Scripts (FormMainScripts*.cpp). RunScript runs a script file (the
    // full path) with its own break flag; a missing or unreadable file
    // shows a box. RunNamedScript does so for a name configured in the
    // settings or on a button: empty runs nothing, a name that leaves the
    // scripts folder is refused like a missing file. RunScriptSrc runs a
    // text with this window as its host (always 0). After the finalisation
    // none of them starts a run.
    void RunScript(int source, int srcId, const AnsiString& file, bool* handled, bool logRun);
    void RunNamedScript(int source, int srcId, const AnsiString& name, bool* handled, bool logRun);
    int RunScriptSrc(int source, int srcId, const AnsiString& text, bool* breakRequest,
                     bool* handled);
    // Both script timers set to their periods and started (not once finalised).
    void StartScriptTimers();

    // What scripts do to the window, behind its script host.
    ScriptRecorderState* OnGetRecorderState(int id);
    int OnGetStreamingState();
    unsigned OnGetAudioErrorCount();
    int OnGetRegistrationState();
    int OnRecordStart(const AnsiString& file, int channels, int side);
    AnsiString OnGetRxDtmf();
    AnsiString OnGetUserName();
    void OnSetButtonCaption(int id, const AnsiString& text);
    void OnSetButtonCaption2(int id, const AnsiString& text);
    void OnSetButtonDown(int id, bool down);
    bool OnGetButtonDown(int id);
    void OnSetButtonImage(int id, const AnsiString& file);
    const ButtonConf* OnGetButtonConf(int id);
    int OnGetBlfState(int index, AnsiString& uri);
    void OnSetTrayIcon(const AnsiString& file);
    void OnMainMenuShow(bool show);
    int OnPluginEnable(const AnsiString& dll, bool enable);

    // View.
    void ShowSpeedDialPanel(bool show);
    void SetKioskMode(bool on);
    void ApplyHistorySettings();
    // Volume sliders back to 100 % (128).
    void btnResetMicVolumeClick();
    void btnResetSpeakerVolumeClick();
    // The status line's message; empty clears it.
    void ShowStatusMessage(const AnsiString& text);

    // Closes the contact pop-up when the contacts change.
    void ContactsChanged();

    // The window scale: gui.scalingPct / 100 once FormCreate ran.
    double Scale() const { return scale; }
    int LastProgrammableBtnClick() const { return lastButtonClick_; }
    void OpenHttpQuery(const AnsiString& uri);
    // The contact editor for the phone-book entry of a number, or for a new
    // entry with that number; a confirmed edit is sorted in and written.
    void AddOrEditContact(const AnsiString& uri);
    // The note pop-up for an entry of the store (never nullptr).
    void ShowContactNote(Contacts::Entry* entry);
    // Opens the entry's file when it is an openable one (see OpenContactFile).
    void OpenContactFile(const Contacts::Entry* entry);

    // Call handling (callback dispatch, call control, peer display,
    // ringing, dial pad, tray); each group lives in its own unit.
    // The current call and what goes with it; the window's child.
    CallSession* Session() const { return session_; }
    // One callback of the engine (the poll hands them over in order).
    void DispatchCallback(const Callback& cb);
    // The running time of the connected call in the state label and the
    // status file: the tick of tmrCallTime, which runs while connected.
    void UpdateRunningCallTime();

    // Call control, the peer's name, ringing, dial pad, tray.
    void MakeCall(const AnsiString& target);
    void Answer();
    void ShowTrayNotifier(const AnsiString& description, const AnsiString& party, bool incoming);
    // The phone-book name of a number or URI; empty when none.
    AnsiString GetContactName(const AnsiString& uri);
    AnsiString GetRingFile(const AnsiString& alertInfo);
    void DialString(const std::string& digits);
    void StartRecording();
    void ToggleVisibility();
    void SetTrayHint(const AnsiString& text);
    void SetTrayIconNotification(bool on);
    TrayIcon* Tray() const { return trayIcon; }

    // Outside control: the command line (this process's own or forwarded
    // by a second start) and clicks on buttons by id.
    void OnCopyData(const char* data, size_t size);
    void ClickProgrammableButton(int id);
    // Settings changed: the settings window, a JSON patch (0 read, 2 not
    // JSON, 1 another error) and the one apply step after both.
    int UpdateSettingsFromJson(const AnsiString& text);
    void ApplySettings(const Settings& previous);
    // Menu commands and the script timers.
    void tmrScriptTimer(QTimer* timer, const AnsiString& name);
    void miClearCallsHistoryClick();
    // Hot keys: the action of a binding, and the keys the window sees.
    void ExecuteHotKeyAction(const HotKeyConf::Action& action);
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void RedialLast();
    void HttpQueryForCall();
    void OpenAccessUrl();
    void ExecuteCommand(const AnsiString& program, const AnsiString& parameters);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // The window's adapters to the button, script and plugin modules.
    friend class MainWindowButtonHost;
    friend class MainWindowScriptHost;
    friend class MainWindowPhoneHost;

    // Construction: the controls, menus and timers as the form defines them.
    void buildControls();
    void buildDialpad();
    void buildMenus();
    void buildTimers();
    void FormDestroy();
    void clientSize(int width, int height);

    // Status line and panels.
    QStatusBar* StatusBar = nullptr;
    QWidget* pnlMain = nullptr;
    QWidget* pnlButtonsBasic = nullptr;
    QWidget* pnlSpeedDial = nullptr;

    // The number box and the call controls.
    QComboBox* cbCallURI = nullptr;
    QToolButton* btnBackspace = nullptr;
    QToolButton* btnSpeedDialPanel = nullptr;
    QLabel* lbl2ndPartyDesc = nullptr;
    QLabel* lbl2ndParty = nullptr;
    QLabel* lblCallState = nullptr;
    QToolButton* btnMakeCall = nullptr;
    QToolButton* btnHangup = nullptr;

    // The pages and the dial pad.
    QTabWidget* pcMain = nullptr;
    QWidget* tsDialpad = nullptr;
    QWidget* tsContacts = nullptr;
    QWidget* tsHistory = nullptr;
    QLabel* imgDialpadBackground = nullptr;
    std::array<QToolButton*, 12> btnDial{}; // 1-9, *, 0, #
    QLineEdit* edTransfer = nullptr;
    QSlider* trbarSoftvolMic = nullptr;
    QSlider* trbarSoftvolSpeaker = nullptr;
    QToolButton* btnResetMicVolume = nullptr;
    QToolButton* btnResetSpeakerVolume = nullptr;

    // The main menu and its actions.
    WrappingMenuBar* MainMenu = nullptr;
    QMenu* miFile = nullptr;
    QAction* miMinimizeTray = nullptr;
    QAction* miExit = nullptr;
    QMenu* miView = nullptr;
    QAction* miViewLog = nullptr;
    QMenu* miSettings = nullptr;
    QAction* miCommonSettings = nullptr;
    QAction* miSettingsPatch = nullptr;
    QAction* ImportcontactsfromCSVfile1 = nullptr;
    QAction* miClearCallsHistory = nullptr;
    QMenu* miTools = nullptr;
    QAction* miScripting = nullptr;
    QAction* miMessages = nullptr;
    QMenu* miHelp = nullptr;
    QAction* miTroubleshooting = nullptr;
    QAction* miAbout = nullptr;
    QAction* actShowAbout = nullptr;
    QAction* actShowSettings = nullptr;
    QAction* actShowLog = nullptr;
    QAction* actExit = nullptr;
    QAction* actContactsCsvImport = nullptr;
    FileDialogRequest openDialogCsv;

    // The tray: its menu, the notification's pictures, the icon.
    QMenu* popupTray = nullptr;
    QAction* miTrayExit = nullptr;
    ImageList* imgListIcons = nullptr;
    TrayIcon* trayIcon = nullptr;
    void OnTrayLeftButtonDown();
    // "Minimise to tray": hides the window where a tray brings it back.
    void miMinimizeTrayClick();
    // The minimise item and the filter that ends the tray's notification
    // once the window is seen.
    void installTrayHandling();
    // Hides the tray notifier when it was ever built.
    void hideTrayNotifier();

    // Timers.
    QTimer* tmrStartup = nullptr;
    QTimer* tmrCallbackPoll = nullptr;
    QTimer* tmrBackspace = nullptr;
    QTimer* tmrAutoAnswer = nullptr;
    QTimer* tmrAntirepeat = nullptr;
    QTimer* tmrScript = nullptr;
    QTimer* tmrScript2 = nullptr;
    QTimer* tmrClearCallState = nullptr;
    QTimer* tmrCallTime = nullptr;
    QTimer* tmrPluginPoll = nullptr;

    // View: scale, pictures, the panels' handlers.
    double scale = 1.0;
    std::unique_ptr<Bitmaps> bitmaps_;
    void LoadLogSettings();
    // Which menus the settings hide, at start and after a settings change.
    void ApplyMenuVisibility();
    void ToggleSpeedDialPanel();
    // Volume sliders: the value is the slider's, 128 is 100 %.
    void trbarSoftvolMicChange();
    void trbarSoftvolSpeakerChange();
    // The view's own handlers, connected once the window is laid out.
    void connectViewControls();

    // Menu commands.
    void connectMenuCommands();
    void actShowLogExecute();
    void actShowAboutExecute();
    // "Import contacts from CSV file".
    void actContactsCsvImportExecute();
    // The transfer box.
    void edTransferEnter();

    // Settings: false when the settings file did not read whole and could
    // not be kept aside; finalising then leaves it as it is.
    bool settingsMayWrite = true;

    // Contacts and history: the pages, the files, the file check.
    TfrmHistory* frmHistory = nullptr;
    TfrmContacts* frmContacts = nullptr;
    ContactsFileCheck* contactsFileCheck_ = nullptr;
    // Contacts and history files: names, reads, observer.
    void LoadContactsAndHistory();
    // History and contact pages and the button panels.
    void buildDataPages();
    // History and contacts files at the end.
    void WriteDataFiles();
    // Reads the contacts file again when its time stamp changed.
    void CheckContactsFile();
    // Starts the contacts file check afresh as the settings say.
    void StartContactsFileCheck();
    // The history follows while its tab is the page shown and the window
    // is visible.
    void UpdateHistoryActive();

    // Programmable buttons: the panels and the last click.
    std::array<TfrmButtonContainer*, 13> buttonContainers{};
    int lastButtonClick_ = -1;
    // Where the buttons of one programmable-button click land.
    void OnProgrammableBtnClick(int id, TProgrammableButton* button);

    // Hot keys.
    void connectHotKeys();
    // Follows the key events of the grabber in use.
    void watchKeyGrab();
    class QSocketNotifier* keyGrabNotifier_ = nullptr;
    // The binding or registration carried out last; forgotten by tmrAntirepeat.
    const void* lastHotKey_ = nullptr;
    // A grabbed global key went down; id: its registration's.
    void OnHotKey(int id);

    // Outside control: the command line.
    void HandleCommandLine();
    bool ranCommandLineOnRegistration_ = false;
    bool ranCommandLineOnStart_ = false;

    // Shutdown.
    // After the finalisation: the engine stopped for good, and the call it
    // hung up written into the history file.
    void stopEngine();
    // The finalisation's last step, the wait for script runs: at the end
    // of Finalize, or, finalised from inside a run, once the outermost run
    // has returned. Logs "Finalized".
    void finishFinalize();
    bool finalized_ = false;
    // Finalize ran and finishFinalize has not yet.
    bool finalizeOpen_ = false;

    // Scripts: runs on the stack, timers, the recorder, the script windows.
    int scriptRunDepth_ = 0;
    // Runs of RunScriptSrc now on the stack.
    int ScriptRunDepth() const { return scriptRunDepth_; }
    // The script timers whose run is on the stack. An apply meanwhile does
    // not start them: the run's own end does, one period later.
    std::vector<const QTimer*> scriptTimersRunning_;
    void startScriptTimer(QTimer* timer, int period);
    ScriptRecorderState scriptRecorderState_;
    // Ends the process when a script run keeps the finalised program alive.
    void endDespiteScriptRuns();
    // The script windows' run-script callback and the menu item opening one.
    void connectScriptWindows();
    void CallFromScript(const AnsiString& target);
    AnsiString OnGetDial();
    void OnSetDial(const AnsiString& text);
    void OnSwitchAudioSource(const AnsiString& module, const AnsiString& device);
    void OnBlindTransfer(const AnsiString& target);
    Call* OnGetCall();
    void OnApplicationClose();
    int OnPluginSendMessageText(const AnsiString& dll, const AnsiString& text);

    // The engine's callback poll; the phone plugins, their poll and the
    // handlers the plugin host calls on the GUI thread (through
    // MainWindowPhoneHost, registered while the window lives).
    std::unique_ptr<CallbackPoll> callbackPoll_;
    // The plugin host's side, registered from construction to destruction.
    std::unique_ptr<MainWindowPhoneHost> phoneHost_;
    // The plugins queued something: polls them now and then on
    // tmrPluginPoll until nothing is pending.
    void WakePluginPoll();
    // One poll of the plugins; tmrPluginPoll stops once nothing is pending.
    void pollPlugins();
    void OnPhoneKey(int key, int state);
    int OnPhonePagingTx(const AnsiString& target, const AnsiString& file, const AnsiString& codec);
    void OnPhoneClearDial();
    int OnPhoneGetNumberDescription(const AnsiString& number, char* buf, int size);

    // Call handling: its own state, the call controls, the peer display,
    // ringing and the dial pad.
    int autoAnswerCode = 0;
    bool autoAnswerIntercom = false;
    bool muteRing = false;
    bool trayNotificationShown = false;
    CallSession* session_ = nullptr;
    void connectCallHandling();
    // The labels follow the session's texts.
    void bindCallLabels();
    // One call state: the step of the state reported, then the state line,
    // the incoming call's announcement and the call-state script.
    void handleCallState(const Callback& cb);
    void callClosed(const Callback& cb, AnsiString& stateText);
    void addHistoryEntry();
    bool incomingCall(const Callback& cb, AnsiString& stateText);
    bool armAutoAnswer(const Callback& cb, AnsiString& stateText);
    void outgoingCall(const Callback& cb);
    // The peer of a new call: party and description shown, the contact
    // looked up, its note and file opened as the settings say.
    void showNewPeer(const AnsiString& uri, const AnsiString& nameIfNoContact, bool showNote,
                     bool openFile);
    void callEstablished(const Callback& cb);
    void announceIncomingCall(bool answeredAtOnce);
    // Every other record, one step per kind.
    void handleEngineEvent(const Callback& cb);
    void peerChangedByReinvite(const Callback& cb);
    void registrationStateChanged(const Callback& cb);
    void appStateChanged(const Callback& cb);
    void dialogInfoChanged(const Callback& cb);
    void mwiChanged(const Callback& cb);
    void presenceChanged(const Callback& cb);
    void pagingTxReported(const Callback& cb);
    void eventTalk();
    void audioError();
    void customRequestStatus(const Callback& cb);
    void dialKey(char key, int sourceId);
    void connectCallbackTimers();
    void MakeCallIfIdle(const AnsiString& target);
    void Hangup();
    void UpdateBtnState(int type, bool down);
    void btnMakeCallClick();
    void btnHangupClick();
    void AutoAnswer();
    static AnsiString CleanUri(const AnsiString& uri);
    AnsiString GetPartyText(const AnsiString& uri);
    void UpdatePeerLabels();
    void StartRing(const AnsiString& file);
    void Dial(char key);
    void Backspace();
    // The dial pad's keys, the backspace with its repeat and the number
    // box's keys.
    void installDialPad();
};

// The main window: the first form, made by the entry point.
extern TfrmMain* frmMain;

// The main window's own entry of the status line; empty removes it.
void SetStatusText(const AnsiString& text);
// The contacts file: Contacts.File, else the profile's default file.
AnsiString GetContactsFileName();
// Names the contacts file, reads it and closes the windows that showed an
// entry of the old list.
void LoadContacts();
// The outgoing targets among the first 100 calls of the history, each once,
// in byte order.
class History;
std::vector<AnsiString> RecentCallTargets(const History& history);
