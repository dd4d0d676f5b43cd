#include "tests/failing_allocator.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> failLow{0}, failHigh{0}, spare{0};

// The range a preloaded copy takes from the environment.
const bool fromEnvironment = [] {
    std::size_t low = 0, high = 0, spared = 0;
    if (const char* range = std::getenv("SKYVALE_TEST_FAIL_ALLOCATIONS"))
        if (std::sscanf(range, "%zu-%zu/%zu", &low, &high, &spared) >= 2)
            failNothrowArrays(low, high, spared);
    return true;
}();

} // namespace

void failNothrowArrays(std::size_t low, std::size_t high, std::size_t spared)
{
    spare = spared;
    failLow = low;
    failHigh = high;
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (size != 0 && size >= failLow.load(std::memory_order_relaxed) &&
        size <= failHigh.load(std::memory_order_relaxed)) {
        // Spared ones are counted down one at a time, also when threads race for them.
        std::size_t left = spare.load();
        while (left > 0 && !spare.compare_exchange_weak(left, left - 1)) {
        }
        if (left == 0)
            return nullptr;
    }
    // The throwing form keeps allocation and delete[] paired (also under sanitizers).
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
