// The savers' clock: drawing the rendered clock onto a frame, which every frame pays, and
// rendering a new text, which a change of minute pays.
// Run it on one core: taskset -c 2 skyvale_bench --benchmark_filter=Clock
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "frontend/clock_face.h"

using namespace skyvale;

namespace {

// Null means the state is already marked as skipped with the reason, so a caller only has to
// return before its timing loop.
std::unique_ptr<ClockFace> openClock(benchmark::State& state)
{
    std::string message;
    auto face = ClockFace::open("", message);
    if (!face)
        state.SkipWithError(message.c_str());
    return face;
}

void BM_ClockDraw(benchmark::State& state)
{
    const auto width = int32_t(state.range(0));
    const auto height = int32_t(state.range(1));
    const auto face = openClock(state);
    if (!face)
        return;
    // The text is rendered before image() is read, since the place worked out below depends on the
    // rendered width and height.
    face->update("12:34", width, height);
    const ClockImage& image = face->image();
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(size_t(width) * size_t(height), 0x80A0C0);
    const ClockPlace place = clockPlace(width, height, image.width, image.height, 0);
    for (auto _ : state) {
        // The frame is not refilled between iterations, so each draw after the first lands on the
        // pixels the one before it left.
        drawClock(image, place, PixelFormat{}, frame);
        benchmark::ClobberMemory();
    }
    state.counters["box_pixels"] = double(image.width) * double(image.height);
}

void BM_ClockRender(benchmark::State& state)
{
    const auto width = int32_t(state.range(0));
    const auto height = int32_t(state.range(1));
    const auto face = openClock(state);
    if (!face)
        return;
    // The texts take turns, 12:34 at i = 0, 12:35 at i = 1 and 12:34 again at i = 2, so no update
    // in the loop repeats the one before it. An update that returns false ends the run as an
    // error.
    const std::string texts[] = {"12:34", "12:35"};
    size_t i = 0;
    for (auto _ : state) {
        if (!face->update(texts[i++ % 2], width, height)) {
            state.SkipWithError("the clock was not rendered anew");
            return;
        }
        benchmark::DoNotOptimize(face->image().ink.data());
    }
}

BENCHMARK(BM_ClockDraw)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClockRender)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

} // namespace
