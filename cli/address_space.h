#pragma once
// The process's address space under a limit (ulimit -v), for a batch that must start
// only as many workers as the limit leaves room for.
#include <cstdint>
#include <optional>

namespace skyvale {

struct AddressSpace {
    int64_t limit = 0; // bytes
    int64_t used = 0;  // mapped now
    int64_t peak = 0;  // the most ever mapped
};

// nullopt when no limit applies, or where the system does not say (then a batch starts
// all its workers at once, as ever).
std::optional<AddressSpace> addressSpace();

} // namespace skyvale
