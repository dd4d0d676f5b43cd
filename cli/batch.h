#pragma once
// Renders a list of image numbers on worker threads, one scene per thread, and hands
// the results back in the list's order.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "skyvale/skyvale.h"

namespace skyvale {

struct BatchResult {
    int32_t imageNumber;
    bool incomplete; // memory ran out for a step: the picture is not the catalogue's
    int32_t status;  // 0, or the job's errno value (the job does not run for incomplete pictures)
    uint64_t digest; // FNV-1a 64 of the finished picture
};

// Called on a worker thread with picture imageNumber, complete, in the scene's image;
// index is its place in the work's numbers. Returns 0 or an errno value. Runs on several
// threads at once.
using PictureJob = std::function<int32_t(const Scene& scene, int32_t imageNumber, size_t index)>;
// Called on the calling thread for every result, in the order of the work's numbers;
// false stops the batch (the remaining pictures are not made).
using ResultSink = std::function<bool(const BatchResult&)>;

struct BatchOutcome {
    bool finished; // every result reached the sink
    int32_t error; // why not, as an errno value (0 when the sink stopped it)
};

// What a batch paints: these numbers, in this order, on scenes of this size.
struct BatchWork {
    std::vector<int32_t> numbers;
    int32_t width = catalogueWidth;
    int32_t height = catalogueHeight;
    SizedRendering rendering = SizedRendering::composition;
};

// The numbers first..last.
std::vector<int32_t> numberRange(int32_t first, int32_t last);

// Runs the work on `jobs` threads (at most one per picture); `label` names the progress
// display on standard error (none when empty). Numbers go to whichever worker is free, four at a time (a
// worker digests the pictures of its turn together); results reach the sink in the
// order of work.numbers.
BatchOutcome runBatch(const BatchWork& work, int jobs, const std::string& label, const PictureJob& job,
                      const ResultSink& sink);

// The number of processors, at least 1.
int processorCount();

} // namespace skyvale
