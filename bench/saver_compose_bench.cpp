// One whole displayed frame as the savers compose it, through the core's one compose: a
// fade's mix of the picture going (standing where its drift ended) and the picture coming
// (resampled from its larger painting as it drifts), with the clock drawn over it.
// Run it on one core: taskset -c 2 skyvale_bench --benchmark_filter=SaverCompose
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frontend/saver_clock.h"
#include "frontend/saver_core.h"

using namespace skyvale;

namespace {

// A core on a clock of the benchmark's own, with its first two pictures on show: the second
// fading in over the first, both drifting.
struct FadingCore {
    std::atomic<uint32_t> clock{1000};
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    std::unique_ptr<SaverCore> core;

    bool waitForWake()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!woken.wait_for(lock, std::chrono::seconds(60), [this] { return wakes > 0; }))
            return false;
        --wakes;
        return true;
    }

    bool start(int32_t width, int32_t height, bool withClock, std::string& why)
    {
        SaverSettings settings;
        settings.layout = SaverLayout::fitted;
        settings.intervalMs = 10000;
        settings.fadeMs = 2000;
        settings.drift = true;
        settings.ticks = [this] { return clock.load(); };
        settings.wake = [this] {
            const std::lock_guard<std::mutex> lock(mutex);
            ++wakes;
            woken.notify_all();
        };
        if (withClock) {
            std::string message;
            settings.overlay = SaverClock::open("%H:%M:%S", "", message);
            if (!settings.overlay) {
                why = "no clock: " + message;
                return false;
            }
        }
        core = std::make_unique<SaverCore>(std::move(settings), std::vector<SaverMonitor>{{1, {0, 0, width, height}}});
        if (!waitForWake() || !core->tick() || !waitForWake()) {
            why = "the pictures did not come";
            return false;
        }
        clock += 10000;
        if (!core->tick() || !core->fading()) {
            why = "the second picture does not fade in";
            return false;
        }
        return true;
    }
};

void BM_SaverCompose(benchmark::State& state)
{
    const auto width = int32_t(state.range(0));
    const auto height = int32_t(state.range(1));
    FadingCore fading;
    std::string why;
    if (!fading.start(width, height, state.range(2) != 0, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    uint32_t t = fading.core->now();
    for (auto _ : state) {
        // A frame at 60 a second, half-way into the fade and on.
        t += 16;
        if (!fading.core->compose(1, t, pixels.data(), size_t(width), width, height)) {
            state.SkipWithError("the frame was not composed");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = double(width) * double(height);
}

BENCHMARK(BM_SaverCompose)
    ->ArgNames({"width", "height", "clock"})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
