#pragma once
// Runs one job per picture over a range of image numbers in worker processes, each
// with its own scene context, and hands the results back in increasing order.
#include <cstdint>
#include <functional>
#include <string>

struct BatchResult {
    int32_t imageNumber;
    int32_t status;  // 0, or an errno value when the picture could not be written
    uint64_t digest; // FNV-1a 64 of the finished picture
};

// Called in the worker, with the picture of imageNumber in sceneImage; returns 0 or an errno value.
using PictureJob = std::function<int32_t(int32_t imageNumber)>;
// Called in the parent for every result, in increasing order of imageNumber.
using ResultSink = std::function<void(const BatchResult&)>;

// Runs [first, last] with `jobs` workers; `label` names the progress bar. Returns false
// when a worker failed to start or died.
bool runBatch(int32_t first, int32_t last, int jobs, const std::string& label, const PictureJob& job,
              const ResultSink& sink);

// Parses "A-B" with 0 <= A <= B <= 32767.
bool parseImageRange(const std::string& text, int32_t& first, int32_t& last);
