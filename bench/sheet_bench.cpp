// The contact sheet's share of the work: one reduction of a catalogue picture to a default thumbnail, and
// a whole sheet of 256 cells from pictures rendered beforehand.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "frontend/contact_sheet.h"

using namespace skyvale;

namespace {

// Four rendered pictures, made once.
const std::array<SceneHandle, 4>& sheetPictures()
{
    // The first call renders the pictures and later calls reuse them, so a caller fetches them
    // before its timing loop. If generateScene leaves n as it was, the numbers are 101, 8292,
    // 16483 and 24674, about a quarter of the range apart.
    static const auto pictures = [] {
        std::array<SceneHandle, 4> scenes;
        int32_t n = 101;
        for (auto& scene : scenes) {
            scene = newScene();
            if (!scene)
                std::abort();
            generateScene(*scene, n);
            n += 8191;
        }
        return scenes;
    }();
    return pictures;
}

void BM_ReduceByArea(benchmark::State& state)
{
    const DibImage& picture = sceneImage(*sheetPictures()[0]);
    DibImage thumb;
    if (thumb.create(160, 120) != ImageError::none) {
        state.SkipWithError("out of memory");
        return;
    }
    for (auto _ : state) {
        reduceByArea(picture, thumb, 0, 0, 160, 120);
        benchmark::DoNotOptimize(thumb.pixels()[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReduceByArea)->Unit(benchmark::kMicrosecond);

void BM_Sheet256(benchmark::State& state)
{
    const auto& pictures = sheetPictures();
    // The sheet takes its size from the same geometry that later places the cells, so the two must
    // not be worked out from different counts or layouts.
    const SheetGeometry geometry = sheetGeometry(256, SheetLayout{});
    DibImage sheet;
    if (sheet.create(geometry.width, geometry.height) != ImageError::none) {
        state.SkipWithError("out of memory");
        return;
    }
    for (auto _ : state) {
        clearSheet(sheet);
        // Clearing is timed along with the placing. The four pictures take turns, so cell 5 shows
        // the one at index 1, and the last argument runs from 0 to 255 * 127 = 32385, still below
        // 32768.
        for (int32_t i = 0; i < 256; ++i)
            placeOnSheet(sheet, geometry, i, sceneImage(*pictures[size_t(i) % pictures.size()]), i * 127);
        benchmark::DoNotOptimize(sheet.pixels()[0]);
    }
}
BENCHMARK(BM_Sheet256)->Unit(benchmark::kMillisecond);

} // namespace
