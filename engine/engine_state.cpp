/*
 * Defines the state shared across the engine; settings cross between threads through a
 * mutex-guarded pending copy, which reaches engineSettings only when the engine takes it.
 */
#include "engine/engine_state.h"

struct ua *engineUa = nullptr;
struct call *engineCall = nullptr;
struct paging_tx *enginePagingTx = nullptr;
int engineAccountCount = 0;
bool engineStopping = false;
bool engineForced = false;

std::atomic<bool> restartRequested{false};
std::atomic<bool> quitRequested{false};
std::atomic<bool> forceStopRequested{false};
std::atomic<bool> engineFinished{false};
std::atomic<bool> codecListReady{false};
std::vector<AnsiString> codecNameList;

struct eng_settings engineSettings;

namespace {
std::mutex pendingMutex;
struct eng_settings pending;
} // namespace

void eng_settings_set(const UaConf &conf, const std::string &profileDir)
{
	std::lock_guard<std::mutex> lock(pendingMutex);
	pending.uaConf = conf;
	pending.profileDir = profileDir;
}

// Copies and leaves pending intact, so an initialisation without a new hand-over gets the same
// settings again.
void eng_settings_take(void)
{
	std::lock_guard<std::mutex> lock(pendingMutex);
	engineSettings = pending;
}
