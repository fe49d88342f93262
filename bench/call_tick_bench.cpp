// The GUI side of the once-a-second tick while a call is connected: it
// refreshes the running time in the state label and rewrites the
// integration status file. Real main window on Qt's offscreen platform, the
// status file written into a temporary profile. Median and p99 of the
// single ticks are reported as counters (in microseconds).

#include "app/CallSession.h"
#include "app/FormMain.h"
#include "app/Forms.h"
#include "config/Paths.h"
#include "config/Settings.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Window
{
    Window()
    {
        static int argc = 1;
        static char name[] = "bench_call_tick";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
        dir = QDir::tempPath().toStdString() + "/bench_call_tick_" + std::to_string(getpid());
        QDir().mkpath(QString::fromStdString(dir));
        Paths::SetProfileDir(dir);
        std::filesystem::current_path(dir);
        appSettings = Settings();
        CreateForms();
        CallSession* session = frmMain->Session();
        session->SetPeerDisplay("200", "Front desk");
        Call& call = session->CurrentCall();
        call.uri = "sip:200@127.0.0.1";
        call.connected = true;
        call.timeConnected = DateTimeNow();
    }
    ~Window()
    {
        DestroyForms();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

Window& window()
{
    static Window w;
    return w;
}

void report(benchmark::State& state, std::vector<double>& us)
{
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_ConnectedTickWithStatusFile(benchmark::State& state)
{
    window();
    std::vector<double> us;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frmMain->UpdateRunningCallTime();
        const auto end = std::chrono::steady_clock::now();
        const double d = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(d);
        us.push_back(d * 1e6);
    }
    report(state, us);
}
BENCHMARK(BM_ConnectedTickWithStatusFile)->UseManualTime()->Iterations(5000);

} // namespace
