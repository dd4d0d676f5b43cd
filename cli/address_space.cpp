/*
 * Reads the soft address-space limit and then, from the process's own status file, how much is
 * mapped now and at most; an unlimited process or a failed reading gives nullopt.
 */
#include "cli/address_space.h"

#if defined(__linux__)
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#endif

namespace skyvale {

std::optional<AddressSpace> addressSpace()
{
#if defined(__linux__)
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    AddressSpace space;
    space.limit = int64_t(limit.rlim_cur);
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return std::nullopt;
    char line[256];
    long long kb = 0;
    while (std::fgets(line, sizeof line, status)) {
        // The file counts in units of 1024 bytes, so 2048 kB becomes 2097152.
        if (std::sscanf(line, "VmPeak: %lld kB", &kb) == 1)
            space.peak = int64_t(kb) * 1024;
        else if (std::sscanf(line, "VmSize: %lld kB", &kb) == 1)
            space.used = int64_t(kb) * 1024;
    }
    std::fclose(status);
    // Zero means the line was not found.
    if (space.used == 0 || space.peak == 0)
        return std::nullopt;
    return space;
#else
    return std::nullopt;
#endif
}

} // namespace skyvale
