// The cross-fade's mix, a whole frame at a time on one core: at 1920 x 1080 it must take
// well under 3 ms, at 3840 x 2160 under 10 ms, to keep up with the display.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "frontend/frame_mix.h"

namespace {

void mixFrame(benchmark::State& state)
{
    const size_t pixels = size_t(state.range(0)) * size_t(state.range(1));
    std::vector<uint32_t> from(pixels), to(pixels), out(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        from[i] = uint32_t(i * 2654435761u) & 0x00FFFFFFu;
        to[i] = uint32_t(i * 40503u + 12345u) & 0x00FFFFFFu;
    }
    uint32_t weight = 1;
    for (auto _ : state) {
        skyvale::mixPixels(from.data(), to.data(), out.data(), pixels, weight);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        weight = weight % 255 + 1;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels) * 12);
}

} // namespace

BENCHMARK(mixFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
