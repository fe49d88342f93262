#pragma once

#include <functional>

// Running libre's event loop inside a test, on the test's own thread.
//
// libre keeps its loop state per thread: a test program that uses libre
// objects sets it up once (ReLibrary, e.g. in a fixture's SetUpTestSuite or
// as a static in main's place) and then drives the loop in short runs.

// Sets up libre for the calling thread and tears it down again.
class ReLibrary
{
  public:
    ReLibrary();
    ~ReLibrary();
    ReLibrary(const ReLibrary&) = delete;
    ReLibrary& operator=(const ReLibrary&) = delete;
    // The result of libre_init(): 0 when libre is usable.
    int Error() const { return error_; }

  private:
    int error_;
};

// Runs libre's loop for ms milliseconds of its clock: sockets and timers are
// served meanwhile. Returns re_main's result (0 unless the loop broke).
int ReLoopRun(unsigned ms);

// Runs libre's loop until done() is true or ms milliseconds have passed;
// done() is checked every few milliseconds and after each pass. Returns
// whether done() became true.
bool ReLoopRunUntil(const std::function<bool()>& done, unsigned ms);
