/*
 * Runs the SIP engine on a thread of its own and lets the application start, restart and stop it.
 * The worker repeats initialisation, main loop and close until it is told to quit. The application
 * steers it by setting shared flags and then waking the loop, and learns of the end through
 * engineFinished. Settings cross over in two steps: handed over by the application, taken by the
 * engine at the head of each round.
 */
#include "engine/Ua.h"

#include <chrono>

#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "engine/app_start.h"
#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/main_loop.h"
#include "engine/modules/softvol.h"
#include "engine/print.h"
#include "engine/queues/CallbackQueue.h"
#include "engine/queues/ControlQueue.h"
#include "engine/ua/contact.h"
#include "engine/ua/play.h"
#include "engine/ua/ua.h"

namespace {

void sleep_ms(int ms)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void wake_loop(void *arg)
{
	(void)arg;
	eng_main_wake();
}

void hand_over_settings()
{
	eng_settings_set(appSettings.uaConf, Paths::GetProfileDir());
}

} // namespace

Worker::Worker() : thread_(Execute)
{
}

// A std::thread destroyed while still joinable would terminate the program.
Worker::~Worker()
{
	Join();
}

void Worker::Join()
{
	if (thread_.joinable())
		thread_.join();
}

void Worker::Execute()
{
	eng_settings_take();
	(void)play_set_path((engineSettings.profileDir + "/").c_str());

	for (;;) {
		// Cleared before the settings are taken. Restart hands over settings first and sets its
		// flag second, so a request wiped here still has its settings picked up below.
		restartRequested = false;
		forceStopRequested = false;
		eng_settings_take();

		int err = app_init();
		if (err) {
			eng_warning("app_init failed (%m)\n", err);
			CallbackQueue::Instance()->ChangeAppState(
				Callback::APP_INIT_FAILED);
		}
		else {
			CallbackQueue::Instance()->ChangeAppState(
				Callback::APP_INITIALIZED);
			err = app_start();
			if (err) {
				eng_warning("app_start failed (%m)\n", err);
				CallbackQueue::Instance()->ChangeAppState(
					Callback::APP_START_FAILED);
			}
			else {
				err = eng_main(ProcessControlQueue);
			}
		}

		/* A failed initialisation or start may have left the stack
		 * half up: it is stopped at once, like a loop that broke. */
		if (err) {
			eng_warning("main exit with error (%m)\n", err);
			ua_stop_all(true);
		}
		app_close();
		list_flush(contact_list());
		if (!err)
			LOG("main exit w/o error, waiting for restart or "
			    "termination\n");

		// Also reached after a failed start, so the thread stays ready for a restart with other
		// settings.
		while (!restartRequested && !quitRequested)
			sleep_ms(10);
		/* Quit wins over a restart asked for at the same time. */
		if (!restartRequested || quitRequested)
			break;
	}
	engineFinished = true;
}

Ua *Ua::Instance()
{
	static Ua ua;
	return &ua;
}

int Ua::Start()
{
	if (worker_)
		return 0;
	// Flags and settings must be in place before the Worker is built, as its constructor already
	// starts the thread.
	quitRequested = false;
	restartRequested = false;
	forceStopRequested = false;
	engineFinished = false;
	hand_over_settings();
	ControlQueue::Instance()->SetWakeHandler(wake_loop, nullptr);
	worker_ = new Worker();
	return 0;
}

void Ua::Restart()
{
	hand_over_settings();
	restartRequested = true;
	eng_main_wake();
}

// Blocks until the engine has finished, running pump_ about every 10 ms so the caller's own work
// goes on. The quitRequested test also turns away a second Stop made from inside pump_. Once
// forcedStopMs_ has passed, a forced stop is requested, a single time.
void Ua::Stop()
{
	if (!worker_ || quitRequested)
		return;
	quitRequested = true;
	eng_main_wake();

	const auto start = std::chrono::steady_clock::now();
	while (!engineFinished) {
		sleep_ms(10);
		if (pump_)
			pump_();
		if (!forceStopRequested &&
		    std::chrono::steady_clock::now() - start >=
			    std::chrono::milliseconds(forcedStopMs_)) {
			forceStopRequested = true;
			eng_main_wake();
		}
	}
	delete worker_;
	worker_ = nullptr;
	ControlQueue::Instance()->SetWakeHandler(nullptr, nullptr);
}

int Ua::GetAudioCodecList(std::vector<AnsiString> &out)
{
	if (!codecListReady)
		return -1;
	out = codecNameList;
	return 0;
}

int Ua::GetAudioRxSignalLevel()
{
	return softvol_get_rx_level();
}
