// The savers' drift: one frame resampled from a painting 15% larger than the monitor, at a
// window placed between pixels, which every frame of a drifting picture pays. Pixel for pixel
// (a pan) and zoomed out part of the way (a zoom).
// Run it on one core: taskset -c 2 skyvale_bench --benchmark_filter=Drift
#include <benchmark/benchmark.h>

#include <cstring>

#include "frontend/drift_resample.h"

using namespace skyvale;

namespace {

void BM_DriftResample(benchmark::State& state)
{
    const auto width = int32_t(state.range(0));
    const auto height = int32_t(state.range(1));
    const double scale = double(state.range(2)) / 1000;
    const PaintSize size = driftPaintSize(width, height);
    DibImage painting;
    if (painting.create(size.width, size.height) != ImageError::none) {
        state.SkipWithError("no memory for the painting");
        return;
    }
    // Any bytes but a constant: the resample does the same work on every value.
    for (int32_t y = 0; y < size.height; ++y)
        for (int32_t x = 0; x < 3 * size.width; ++x)
            painting.at(0, y)[x] = uint8_t(x * 7 + y * 13);
    const DriftWindow window{37.37, 21.61, scale};
    Frame frame;
    DriftScratch scratch;
    for (auto _ : state) {
        if (!composeDriftFrame(painting, window, width, height, PixelFormat{}, frame, scratch)) {
            state.SkipWithError("the frame was not composed");
            return;
        }
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = double(width) * double(height);
}

BENCHMARK(BM_DriftResample)
    ->ArgNames({"width", "height", "scale_milli"})
    ->Args({1920, 1080, 1000})
    ->Args({1920, 1080, 1070})
    ->Args({3840, 2160, 1000})
    ->Args({3840, 2160, 1070})
    ->Unit(benchmark::kMillisecond);

} // namespace
