// The peer labels of the main window, the contact lookup that goes with
// them, and the integration status file.
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "app/FormMainUnits.h"
#include "app/Globals.h"
#include "app/PeerDisplay.h"
#include "config/AtomicFile.h"
#include "config/Settings.h"
#include "config/Unicode.h"
#include "config/Utils.h"

#include <algorithm>
#include <cstdio>

AnsiString DecodeDisplayName(const AnsiString& text)
{
    return appSettings.Display.DecodeUtfDisplayToAnsi ? Utf8ToAnsi(text) : text;
}

AnsiString TfrmMain::CleanUri(const AnsiString& uri)
{
    const size_t open = uri.find('<');
    const size_t close = open == AnsiString::npos ? AnsiString::npos : uri.find('>', open);
    if (open != AnsiString::npos && close != AnsiString::npos) {
        // "<uri;params>;params": the address between the brackets, without
        // its parameters and without the brackets.
        AnsiString inner = uri.substr(open + 1, close - open - 1);
        const size_t semi = inner.find(';');
        return semi == AnsiString::npos ? inner : inner.substr(0, semi);
    }
    const size_t semi = uri.find(';');
    if (semi != AnsiString::npos && semi > 0)
        return uri.substr(0, semi);
    return uri;
}

AnsiString TfrmMain::GetPartyText(const AnsiString& uri)
{
    if (appSettings.Display.UserOnlyClip) {
        const AnsiString user = ExtractNumberFromUri(uri);
        if (!user.empty())
            return user;
    }
    return CleanUri(uri);
}

void TfrmMain::UpdatePeerLabels()
{
    const AnsiString peerUri = session_->PeerUri();
    Contacts::Entry* contact = contacts.GetEntry(CleanUri(peerUri));
    session_->SetPeerContact(contact);
    session_->SetPeerDisplay(GetPartyText(peerUri),
                             contact ? contact->description : session_->PeerName());
}

void ShowContactPopup(Contacts::Entry* entry)
{
    if (!frmMain)
        return;
    frmMain->ShowContactNote(entry);
    RunConfiguredScript(SCRIPT_SRC_CONTACT_NOTE, -1, appSettings.Scripts.OnContactNoteOpen);
}

const char* StatusFileName()
{
    return "myfile.txt";
}

namespace {

// Readers split the file at ";": a ";" of a caller's display name, a user
// part or a reason phrase must not make a field of its own.
AnsiString statusField(AnsiString text)
{
    std::replace(text.begin(), text.end(), ';', ',');
    return text;
}

} // namespace

void WriteStatusFile(const AnsiString& party, const AnsiString& description,
                     const AnsiString& state)
{
    const std::string text =
        statusField(party) + ";" + statusField(description) + ";" + statusField(state);
    // No disk sync: the file is rewritten every second of a call and only
    // readers on this machine care; the rename alone keeps them from seeing
    // half of it. The umask applies to it as to any file the user's
    // programs create. A write that fails is skipped: the next one retries.
    AtomicWriteOptions options;
    options.flushToDisk = false;
    options.umaskApplies = true;
    WriteFileAtomically(StatusFileName(), text, 0644, options);
}
