// One empty script run: state, standard libraries, globals, module, close.
// The dialing hook pays this on every key press.
#include "scripting/ScriptExec.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

void BM_EmptyScriptRun(benchmark::State& state)
{
    bool breakFlag = false, handled = false;
    std::vector<double> us;
    us.reserve(100000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ScriptExec exec(SCRIPT_SRC_DIALING, '1', &breakFlag, &handled, nullptr);
        exec.Run("");
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        us.push_back(took.count());
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
}
BENCHMARK(BM_EmptyScriptRun);

} // namespace
