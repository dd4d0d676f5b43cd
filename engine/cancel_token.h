#pragma once
// The request to stop a picture: bit 0 of a flags word another thread sets. Long work asks
// it now and then and returns early, leaving the picture incomplete.
#include <atomic>
#include <cstdint>

namespace skyvale::engine {

struct CancelToken {
    const std::atomic<int32_t>* flags = nullptr; // none: never cancelled

    // Relaxed: the flag carries no data with it, and the next check sees it soon enough.
    bool cancelled() const { return flags && (flags->load(std::memory_order_relaxed) & 1); }
};

} // namespace skyvale::engine
