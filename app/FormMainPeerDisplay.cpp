// The peer labels of the main window, the contact lookup that goes with
// them, and the integration status file.
#include "app/FormMain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "app/CallSession.h"
#include "app/FormMainUnits.h"
#include "app/Globals.h"
#include "app/PeerDisplay.h"
#include "config/Settings.h"
#include "config/Unicode.h"
#include "config/Utils.h"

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
    session_->SetPeerDisplay(GetPartyText(peerUri), contact ? contact->description : session_->PeerName());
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

void WriteStatusFile(const AnsiString& party, const AnsiString& description, const AnsiString& state)
{
    const std::string text =
        statusField(party) + ";" + statusField(description) + ";" + statusField(state);
    const std::string path = StatusFileName();
    const std::string temp = "." + path + ".tmp";
    // O_EXCL and O_NOFOLLOW: a link planted under the temporary name is
    // never followed. A temporary left by a killed process goes first.
    unlink(temp.c_str());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // No disk sync: the file is rewritten every 200 ms and only readers on
    // this machine care; the rename alone keeps them from seeing half of it.
    if (close(fd) != 0)
        ok = false;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0)
        unlink(temp.c_str());
}
