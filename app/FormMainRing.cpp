// Ringing: the ring file an incoming call's Alert-Info selects, the start
// of the ring, and the tone of a received text message.
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "app/FormMainUnits.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "engine/queues/ControlQueue.h"
#include "plugins/PhoneInterface.h"

#include <QFileInfo>
#include <algorithm>
#include <cctype>

namespace {

bool profileFileExists(const AnsiString& name)
{
    // isFile() is false for a directory, so an empty name, which gives the profile folder itself,
    // does not count as a file.
    return QFileInfo(QString::fromStdString(Paths::GetProfileDir() + "/" + name)).isFile();
}

} // namespace

AnsiString TfrmMain::GetRingFile(const AnsiString& alertInfo)
{
    // Searched in lower case, so "Bellcore-DR3" matches too.
    AnsiString lower = alertInfo;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char kDistinctive[] = "bellcore-dr";
    const size_t at = lower.find(kDistinctive);
    // sizeof counts the terminating zero, hence the - 1. For "bellcore-dr3" at 0 this is index 11,
    // the '3', which selects Bellcore[2]. Without a match the sum is meaningless, so npos is
    // tested before it is used.
    const size_t digitAt = at + sizeof(kDistinctive) - 1;
    if (at == AnsiString::npos || digitAt >= lower.size())
        return appSettings.Ring.DefaultRing;
    // One character is read. Anything outside 1 to kBellcoreCount, an empty entry or a missing
    // file falls back to the default ring.
    const int d = lower[digitAt] - '0';
    if (d >= 1 && d <= Settings::_Ring::kBellcoreCount) {
        const AnsiString& entry = appSettings.Ring.Bellcore[d - 1];
        if (!entry.empty() && profileFileExists(entry))
            return entry;
    }
    return appSettings.Ring.DefaultRing;
}

void TfrmMain::StartRing(const AnsiString& file)
{
    ControlQueue::Instance()->StartRing(file);
    PhoneInterface::UpdateRing(1);
    session_->CurrentCall().ringStarted = 1;
}

void PlayMessageRing()
{
    // An empty name means no tone, and nothing is logged.
    const AnsiString& name = appSettings.Messages.Ring;
    if (name.empty())
        return;
    if (profileFileExists(name))
        ControlQueue::Instance()->PlayWave(name);
    else
        LOG("Ring file (%s) for MESSAGE not found\n", name.c_str());
}
