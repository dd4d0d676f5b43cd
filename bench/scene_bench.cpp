// Time per picture over a fixed set of image numbers, and per layer on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "landscape/landscape.h"
#include "planets/big_planet.h"
#include "engine/scene.h"
#include "planets/moons.h"
#include "skyvale/skyvale.h"
#include "sky/clouds.h"
#include "sky/comet.h"
#include "sky/galaxy.h"
#include "sky/sky.h"
#include "sky/suns.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

std::vector<int32_t> benchNumbers()
{
    // 64 numbers spread evenly over the catalogue.
    std::vector<int32_t> numbers;
    // 32768 / 64 is 512, so each step adds 549 modulo 32768: i = 1 gives 549, i = 59 gives 32391,
    // and i = 60 wraps to 172. As 549 is odd, no number comes twice.
    for (int32_t i = 0; i < 64; ++i)
        numbers.push_back((i * 32768 / 64 + i * 37) % 32768);
    return numbers;
}

// The scene every benchmark renders into, made once.
Scene& benchScene()
{
    // The scene is never freed, so nothing is destroyed at exit. Benchmarks sharing it find
    // whatever the last one painted, so each must generate or restore a picture before relying on
    // the contents.
    static Scene* scene = [] {
        auto* s = new Scene;
        if (s->create(catalogueWidth, catalogueHeight) != 0)
            std::abort();
        return s;
    }();
    return *scene;
}

void BM_GenerateScene(benchmark::State& state)
{
    Scene& scene = benchScene();
    const auto numbers = benchNumbers();
    size_t i = 0;
    for (auto _ : state) {
        int32_t n = numbers[i++ % numbers.size()];
        generateScene(scene, n);
        benchmark::DoNotOptimize(scene.image.pixels()[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateScene)->Unit(benchmark::kMillisecond);

// One pass over the 64 pictures per iteration, with the median, 90th percentile and
// slowest picture of the last pass as counters (milliseconds).
void BM_GenerateScenePictures(benchmark::State& state)
{
    Scene& scene = benchScene();
    const auto numbers = benchNumbers();
    std::vector<double> times(numbers.size());
    for (auto _ : state) {
        for (size_t i = 0; i < numbers.size(); ++i) {
            int32_t n = numbers[i];
            const auto start = std::chrono::steady_clock::now();
            generateScene(scene, n);
            benchmark::DoNotOptimize(scene.image.pixels()[0]);
            times[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    }
    std::sort(times.begin(), times.end());
    // With 64 sorted times the median is at index 32 and the 90th percentile at index 57, as 576 /
    // 10 rounds down.
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p90_ms"] = times[times.size() * 9 / 10];
    state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_GenerateScenePictures)->Unit(benchmark::kMillisecond);

// Pictures at other sizes (the catalogue's composition painted at that resolution): one
// pass over the bench pictures (16 of them above 4K) per iteration, with the mean, median,
// 90th percentile and slowest picture as counters (milliseconds).
void BM_PicturesAtSize(benchmark::State& state)
{
    const auto width = int32_t(state.range(0)), height = int32_t(state.range(1));
    Scene scene;
    if (scene.create(width, height) != 0) {
        state.SkipWithError("no memory for the picture");
        return;
    }
    auto numbers = benchNumbers();
    // 3840 x 2160 itself keeps all 64 pictures, as does 5120 x 1440 with 7372800 pixels; 7680 x
    // 4320 keeps the first 16, numbers 0 to 8235. The product is taken in 64 bits so that a large
    // size cannot overflow.
    if (int64_t(width) * height > 3840 * 2160)
        numbers.resize(16);
    std::vector<double> times(numbers.size());
    RenderOptions options;
    options.rendering = SizedRendering::composition;
    for (auto _ : state) {
        for (size_t i = 0; i < numbers.size(); ++i) {
            int32_t n = numbers[i];
            const auto start = std::chrono::steady_clock::now();
            generateScene(scene, n, options);
            benchmark::DoNotOptimize(scene.image.pixels()[0]);
            times[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    }
    double sum = 0;
    for (double t : times)
        sum += t;
    std::sort(times.begin(), times.end());
    state.counters["mean_ms"] = sum / double(times.size());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p90_ms"] = times[times.size() * 9 / 10];
    state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_PicturesAtSize)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Args({7680, 4320})
    ->Args({1080, 1920})
    ->Args({5120, 1440})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The digest of a finished picture, one at a time and four in one pass (as the batch
// workers make them); per picture.
void benchDigests(benchmark::State& state, size_t together)
{
    // The pictures are painted before the loop so that only digesting is timed. The pointers in
    // images stay good while scenes grows, because growth moves the handles and not the scenes
    // they own.
    std::vector<std::unique_ptr<Scene>> scenes;
    const auto numbers = benchNumbers();
    std::vector<const DibImage*> images;
    for (size_t k = 0; k < 4; ++k) {
        scenes.push_back(std::make_unique<Scene>());
        if (scenes.back()->create(catalogueWidth, catalogueHeight) != 0)
            std::abort();
        int32_t n = numbers[k];
        generateScene(*scenes.back(), n);
        images.push_back(&scenes.back()->image);
    }
    uint64_t digests[4];
    for (auto _ : state) {
        // together must divide 4: 1 makes four calls and 4 makes one, while 3 would run past the
        // arrays in its second call.
        for (size_t k = 0; k < 4; k += together)
            pictureDigests(images.data() + k, together, digests + k);
        benchmark::DoNotOptimize(digests);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 4);
    // The inverted rate is the time per picture in seconds: 100 iterations in 2 s are 200 pictures
    // a second, so 0.005, which the console prints as 5m.
    state.counters["ms_per_picture"] =
        benchmark::Counter(double(state.iterations()) * 4, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK_CAPTURE(benchDigests, one_at_a_time, size_t(1))
    ->Name("BM_Digest/one_at_a_time")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchDigests, four_together, size_t(4))
    ->Name("BM_Digest/four_together")
    ->Unit(benchmark::kMillisecond);

// Everything a layer reads and changes, taken just before it runs.
struct Snapshot {
    RandomGenerator generator;
    NoisePool pool;
    SceneState sceneState;
    Palette colours;
    std::vector<uint8_t> pixels;

    void take(const Scene& scene)
    {
        generator = scene.random;
        pool = scene.noise;
        sceneState = scene.state;
        colours = scene.palette;
        pixels.assign(scene.image.pixels(), scene.image.pixels() + size_t(scene.image.stride) * scene.image.height);
    }
    void restore(Scene& scene) const
    {
        scene.random = generator;
        scene.noise = pool;
        scene.state = sceneState;
        scene.palette = colours;
        // No size is checked here: the scene must have the dimensions of the one the snapshot was
        // taken from, which holds in this file because both are benchScene().
        std::memcpy(scene.image.pixels(), pixels.data(), pixels.size());
    }
};

// Snapshots taken before the first run of `layer` in each bench picture that has it.
std::vector<Snapshot> snapshotsBefore(Scene& scene, const std::string& layer)
{
    std::vector<Snapshot> result;
    for (int32_t n : benchNumbers()) {
        Snapshot last;
        bool found = false;
        // Each callback before the layer's own overwrites last, so when the layer's name comes up,
        // last holds the scene as the preceding callback saw it. From then on found stops the
        // copying, and a second run of the layer in the same picture changes nothing.
        const StepObserver observer = [&](const char* step) {
            if (found)
                return;
            if (layer == step)
                found = true;
            else
                last.take(scene);
        };
        RenderOptions options;
        options.observer = &observer;
        generateScene(scene, n, options);
        if (found)
            result.push_back(std::move(last));
    }
    return result;
}

// Times one layer on states taken from the middle of real pictures. Restoring a snapshot before
// each run gives the layer the same input whenever that snapshot comes round again; without it the
// layer would paint over its own result. The copying happens while the timer is paused. Collecting
// the snapshots renders all the bench pictures again on every call, before the loop, and can hold
// up to 64 whole pictures in memory.
void benchLayer(benchmark::State& state, const std::string& step, void (*layer)(Scene&))
{
    Scene& scene = benchScene();
    const auto snapshots = snapshotsBefore(scene, step);
    if (snapshots.empty()) {
        state.SkipWithError("no bench picture has this layer");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        snapshots[i++ % snapshots.size()].restore(scene);
        state.ResumeTiming();
        layer(scene);
        benchmark::DoNotOptimize(scene.image.pixels()[0]);
    }
    state.counters["pictures"] = double(snapshots.size());
}

// step has to match the name the observer is given, which can differ from the benchmark's own, as
// comet1 does for comet. A name that no picture reports leaves no snapshots, and the benchmark is
// skipped with an error.
const struct {
    const char* name;
    const char* step;
    void (*layer)(Scene&);
} layers[] = {
    {"sky", "sky", drawSky},          {"galaxy", "galaxy", drawGalaxy},    {"comet", "comet1", drawComet},
    {"suns", "suns", drawSuns},       {"bigplanet", "bigplanet", drawBigPlanet}, {"moons", "moons", drawMoons},
    {"clouds", "clouds", drawClouds}, {"landscape", "landscape", drawLandscape},
};

// The initialiser does the registering, so the benchmarks are known before main runs them. Each
// lambda copies l because it is called later, when the loop variable is gone.
const bool registered = [] {
    for (const auto& l : layers)
        benchmark::RegisterBenchmark((std::string("BM_Layer/") + l.name).c_str(),
                                     [l](benchmark::State& s) { benchLayer(s, l.step, l.layer); })
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace

// This defines main for the whole benchmark program, so no other file linked into it may do the
// same.
BENCHMARK_MAIN();
