#pragma once

#include <thread>
#include <vector>

#include "platform/AnsiString.h"

// The engine thread. Each run initialises the engine from the settings
// handed over by Ua, starts the user agent, runs the event loop until a
// restart or quit request has stopped it, tears everything down and then
// waits for the next request. Only this thread touches libre objects.
class Worker {
      public:
	Worker();
	~Worker(); // joins the thread
	Worker(const Worker &) = delete;
	Worker &operator=(const Worker &) = delete;

	bool Joinable() const
	{
		return thread_.joinable();
	}
	void Join();

      private:
	static void Execute();
	std::thread thread_;
};

// The GUI side's handle on the engine as a whole: starts the engine thread,
// asks it to rebuild the engine from new settings or to shut down, and hands
// out values the engine computes. GUI thread only.
class Ua {
      public:
	static Ua *Instance();

	// Copies appSettings.uaConf and the profile directory for the engine
	// and starts the engine thread; always 0. A Start after Stop begins
	// afresh (tests), keeping the codec list of the first start.
	int Start();
	// Hands over the settings in force now; the engine closes the current
	// call's state, stops paging and rebuilds itself in its next pass.
	void Restart();
	// Stops the engine for good and waits until its thread has ended; a
	// second call returns at once. A graceful stop that has not ended
	// after the forced-stop time-out is forced.
	void Stop();
	// -1 until the first successful start built the list; else 0 and `out`
	// replaced by a copy of it.
	int GetAudioCodecList(std::vector<AnsiString> &out);
	int GetAudioRxSignalLevel();

	// Called every 10 ms while Stop waits, so the GUI keeps handling its
	// events (the main window sets the application's event pump).
	using PumpHandler = void (*)();
	void SetPumpHandler(PumpHandler handler)
	{
		pump_ = handler;
	}
	// 5000 ms unless changed (tests shorten it).
	void SetForcedStopTimeout(unsigned ms)
	{
		forcedStopMs_ = ms;
	}
	// True once Start ran and until Stop has ended the thread.
	bool Started() const
	{
		return worker_ != nullptr;
	}

      private:
	Ua() = default;
	Worker *worker_ = nullptr;
	PumpHandler pump_ = nullptr;
	unsigned forcedStopMs_ = 5000;
};
