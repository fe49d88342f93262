// The pages of the settings window and their tree nodes. Node texts are the
// ones the user sees; each node selects one page, "Opus" is the only child.
#include "settings_ui/FormSettings.h"
#include "settings_ui/pages/AccountPage.h"
#include "settings_ui/pages/AudioIOPage.h"
#include "settings_ui/pages/AudioProcessingPage.h"
#include "settings_ui/pages/BrandingPage.h"
#include "settings_ui/pages/CallsPage.h"
#include "settings_ui/pages/CheckListPage.h"
#include "settings_ui/pages/CodecsPage.h"
#include "settings_ui/pages/ContactsPage.h"
#include "settings_ui/pages/GeneralPage.h"
#include "settings_ui/pages/HistoryPage.h"
#include "settings_ui/pages/HotkeysPage.h"
#include "settings_ui/pages/IntegrationPage.h"
#include "settings_ui/pages/LoggingPage.h"
#include "settings_ui/pages/MessagesPage.h"
#include "settings_ui/pages/NetworkPage.h"
#include "settings_ui/pages/OpusPage.h"
#include "settings_ui/pages/PhonesPage.h"
#include "settings_ui/pages/RecordingPage.h"
#include "settings_ui/pages/RingPage.h"
#include "settings_ui/pages/ScriptsPage.h"
#include "settings_ui/pages/SpeedDialPage.h"
#include "settings_ui/pages/TrayNotifierPage.h"

void TfrmSettings::CreatePages()
{
    SettingsPage* general = new GeneralPage;
    SettingsPage* network = new NetworkPage;
    SettingsPage* account = new AccountPage;
    SettingsPage* speedDial = new SpeedDialPage;
    SettingsPage* calls = new CallsPage;
    SettingsPage* messages = new MessagesPage;
    SettingsPage* display = NewDisplayPage();
    SettingsPage* locking = NewLockingPage();
    SettingsPage* branding = new BrandingPage;
    SettingsPage* ring = new RingPage;
    SettingsPage* audioIO = new AudioIOPage;
    SettingsPage* audioProcessing = new AudioProcessingPage;
    SettingsPage* recording = new RecordingPage;
    SettingsPage* codecs = new CodecsPage;
    SettingsPage* opus = new OpusPage;
    SettingsPage* integration = new IntegrationPage;
    SettingsPage* hotkeys = new HotkeysPage;
    SettingsPage* contacts = new ContactsPage;
    SettingsPage* history = new HistoryPage;
    SettingsPage* phones = new PhonesPage;
    SettingsPage* trayNotifier = new TrayNotifierPage;
    SettingsPage* scripts = new ScriptsPage;
    SettingsPage* logging = new LoggingPage;

    AddNode("General", general);
    AddNode("Network", network);
    AddNode("SIP account", account);
    AddNode("Speed Dial", speedDial);
    AddNode("Calls", calls);
    AddNode("Messages", messages);
    AddNode("Display", display);
    AddNode("Locking", locking);
    AddNode("Branding, bitmaps", branding);
    AddNode("Ring", ring);
    AddNode("Audio I/O", audioIO);
    AddNode("Audio Processing", audioProcessing);
    AddNode("Recording", recording);
    QTreeWidgetItem* codecsNode = AddNode("Codecs", codecs);
    AddNode("Opus", opus, codecsNode);
    AddNode("Integration", integration);
    AddNode("Hotkeys", hotkeys);
    AddNode("Contacts", contacts);
    AddNode("History", history);
    AddNode("Phones (plugins)", phones);
    AddNode("Tray Notifier", trayNotifier);
    AddNode("Scripts", scripts);
    AddNode("Logging", logging);

    // Apply reads the pages in this order. The network page's checks stop
    // it; what follows them is read only when they pass. Nothing reaches
    // the global settings before every page has been read, so the order
    // matters only for which check's message a press shows.
    readBackOrder = {
        audioIO,  general,   speedDial,       calls,        messages, display,     locking,
        branding, ring,      account,         trayNotifier, logging,  integration, network,
        codecs,   recording, audioProcessing, contacts,     history,  scripts,     hotkeys,
        phones,   opus,
    };
}
