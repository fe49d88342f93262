// The settings window on Qt's offscreen platform: the show step (device
// lists refreshed, the working copy taken, every page filled, the account
// panels built) and Apply (every page read back, the checks, the copy put
// back, the window closed), each as the median of 100 openings; and the
// heap the window takes when it is built at start-up.
#include "config/Settings.h"
#include "settings_ui/FormSettings.h"

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench_settings_window";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
}

constexpr int kOpenings = 100;

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Opening: the show step runs inside open().
void BM_SettingsShowStep(benchmark::State& state)
{
    ensureApp();
    TfrmSettings window;
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < kOpenings; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            window.open();
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
            window.reject();
        }
    }
    state.counters["median_ms"] = medianMs(ms);
}
BENCHMARK(BM_SettingsShowStep)->Iterations(1)->Unit(benchmark::kMillisecond);

// Apply without edits: read back, checks, copy back, close.
void BM_SettingsApply(benchmark::State& state)
{
    ensureApp();
    const Settings saved = appSettings;
    TfrmSettings window;
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (int i = 0; i < kOpenings; ++i) {
            window.open();
            const auto t0 = std::chrono::steady_clock::now();
            window.btnApply->click();
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
        }
    }
    appSettings = saved;
    state.counters["median_ms"] = medianMs(ms);
}
BENCHMARK(BM_SettingsApply)->Iterations(1)->Unit(benchmark::kMillisecond);

// Heap in use after building the window, less before: what it adds to the
// program's start-up.
void BM_SettingsWindowHeap(benchmark::State& state)
{
    ensureApp();
    size_t added = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        auto window = std::make_unique<TfrmSettings>();
        const size_t after = mallinfo2().uordblks;
        added = after - before;
        benchmark::DoNotOptimize(window.get());
    }
    state.counters["heap_KiB"] = static_cast<double>(added) / 1024.0;
}
BENCHMARK(BM_SettingsWindowHeap)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
