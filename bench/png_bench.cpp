// PNG encoding of catalogue pictures for each zlib level and a few row-filter choices:
// the time per picture and the file's size against the BMP's. Each iteration encodes
// one of 64 pictures into a sink that only counts; with two rounds over them, the
// counters give each picture's better time (mean_ms, max_ms) and the mean size ratio.
// Run it on one core: taskset -c 2 skyvale_bench --benchmark_filter=Png
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "frontend/png_tuning.h"

using namespace skyvale;

namespace {

constexpr int rounds = 2;

// The 64 catalogue pictures the scene benchmarks render, painted once.
const std::vector<std::unique_ptr<DibImage>>& pictures()
{
    static const auto* all = [] {
        auto* images = new std::vector<std::unique_ptr<DibImage>>;
        const SceneHandle scene = newScene();
        if (!scene)
            std::abort();
        const DibImage& painted = sceneImage(*scene);
        for (int32_t i = 0; i < 64; ++i) {
            int32_t n = (i * 32768 / 64 + i * 37) % 32768;
            generateScene(*scene, n);
            auto image = std::make_unique<DibImage>();
            if (image->create(painted.width, painted.height) != ImageError::none)
                std::abort();
            std::memcpy(image->pixels(), painted.pixels(), size_t(painted.stride) * size_t(painted.height));
            images->push_back(std::move(image));
        }
        return images;
    }();
    return *all;
}

void benchEncode(benchmark::State& state, int level, int filters)
{
    const auto& images = pictures();
    std::vector<double> best(images.size(), 1e300);
    std::vector<double> ratio(images.size());
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ % images.size();
        uint64_t bytes = 0;
        const ByteSink counter = [&bytes](const uint8_t*, size_t n) {
            bytes += n;
            return true;
        };
        const auto start = std::chrono::steady_clock::now();
        if (!writePngFiltered(*images[k], {}, counter, level, filters)) {
            state.SkipWithError("the encoder failed");
            return;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best[k] = std::min(best[k], ms);
        ratio[k] = double(bytes) / double(bmpFileSize(*images[k]));
    }
    state.counters["size_ratio"] = std::accumulate(ratio.begin(), ratio.end(), 0.0) / double(ratio.size());
    state.counters["mean_ms"] = std::accumulate(best.begin(), best.end(), 0.0) / double(best.size());
    state.counters["max_ms"] = *std::max_element(best.begin(), best.end());
}

const struct {
    const char* name;
    int filters;
} filterChoices[] = {
    {"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
    {"paeth", PNG_FILTER_PAETH}, {"fast", PNG_FAST_FILTERS}, {"all", PNG_ALL_FILTERS},
};

const bool registered = [] {
    const auto iterations = benchmark::IterationCount(rounds * 64);
    benchmark::RegisterBenchmark("BM_PngDefault",
                                 [](benchmark::State& s) { benchEncode(s, defaultPngLevel, defaultPngFilters); })
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
    for (const auto& f : filterChoices)
        benchmark::RegisterBenchmark((std::string("BM_PngLevel/") + f.name).c_str(),
                                     [f](benchmark::State& s) { benchEncode(s, int(s.range(0)), f.filters); })
            ->DenseRange(1, 9)
            ->Iterations(iterations)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

namespace {

// Writing a picture at a frame's size as PNG against writing it as BMP, both into memory
// (a reused buffer, as a file's pages would take them): four bench pictures painted at
// W x H, and per picture the better of two rounds. png_over_bmp is what a PNG costs more
// than a BMP from the painting on, (paint + PNG) / (paint + BMP) - 1. The third argument
// 0 writes every picture as one stream through libpng's rows (as pictures of one strip
// are written), 1 as writePng does. Strips go side by side on the cores the process may
// use: give it one (taskset -c 2) or several (taskset -c 2-9).
void BM_PngAtSize(benchmark::State& state)
{
    const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
    const bool strips = state.range(2) != 0;
    const SceneHandle scene = newScene(width, height);
    if (!scene) {
        state.SkipWithError("no memory for the picture");
        return;
    }
    std::vector<uint8_t> file;
    size_t at = 0;
    const ByteSink into = [&file, &at](const uint8_t* data, size_t n) {
        if (at + n > file.size())
            file.resize(at + n);
        std::memcpy(file.data() + at, data, n);
        at += n;
        return true;
    };
    using clock = std::chrono::steady_clock;
    auto since = [](clock::time_point t) { return std::chrono::duration<double, std::milli>(clock::now() - t).count(); };
    double paint = 0, bmp = 0, png = 0, ratio = 0;
    const int32_t numbers[] = {7954, 8093, 3969, 12345};
    for (auto _ : state) {
        for (int32_t number : numbers) {
            double best[3] = {1e300, 1e300, 1e300};
            size_t sizes[2] = {0, 0};
            for (int round = 0; round < 2; ++round) {
                auto start = clock::now();
                int32_t n = number;
                generateScene(*scene, n);
                best[0] = std::min(best[0], since(start));
                at = 0;
                start = clock::now();
                if (!writeBmp(sceneImage(*scene), into)) {
                    state.SkipWithError("the BMP writer failed");
                    return;
                }
                best[1] = std::min(best[1], since(start));
                sizes[0] = at;
                at = 0;
                start = clock::now();
                if (!(strips ? writePng(sceneImage(*scene), {}, into)
                             : writePngFiltered(sceneImage(*scene), {}, into, defaultPngLevel, defaultPngFilters))) {
                    state.SkipWithError("the encoder failed");
                    return;
                }
                best[2] = std::min(best[2], since(start));
                sizes[1] = at;
            }
            paint += best[0], bmp += best[1], png += best[2];
            ratio += double(sizes[1]) / double(sizes[0]);
        }
    }
    const double pictures = double(std::size(numbers) * state.iterations());
    state.counters["paint_ms"] = paint / pictures;
    state.counters["bmp_ms"] = bmp / pictures;
    state.counters["png_ms"] = png / pictures;
    state.counters["png_over_bmp"] = (paint + png) / (paint + bmp) - 1;
    state.counters["size_ratio"] = ratio / pictures;
}
BENCHMARK(BM_PngAtSize)
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Args({7680, 4320, 0})
    ->Args({7680, 4320, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
