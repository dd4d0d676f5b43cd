#pragma once
// A seam for out-of-memory tests: nothrow array allocations (the engine's scratch and
// image memory) whose size lies in a chosen range fail. Linked into a test program it
// is set with FailAllocations; preloaded into another program (LD_PRELOAD of the
// skyvale_failing_allocator library), with SKYVALE_TEST_FAIL_ALLOCATIONS=LOW-HIGH, or
// LOW-HIGH/K to let the first K allocations in the range succeed.
#include <cstddef>

// From now on, nothrow array allocations of low..high bytes fail (0, 0: none do), after
// the first `spared` of them.
void failNothrowArrays(std::size_t low, std::size_t high, std::size_t spared = 0);

// Allocations of low..high bytes fail while this lives.
struct FailAllocations {
    FailAllocations(std::size_t low, std::size_t high) { failNothrowArrays(low, high); }
    explicit FailAllocations(std::size_t size) : FailAllocations(size, size) {}
    ~FailAllocations() { failNothrowArrays(0, 0); }
    FailAllocations(const FailAllocations&) = delete;
    FailAllocations& operator=(const FailAllocations&) = delete;
};
