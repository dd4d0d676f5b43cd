#pragma once
// The 256-entry palette that set-up builds for every picture.
#include <array>
#include <cstdint>

namespace skyvale::engine {

// Entries are blue, green, red, 0: read as a little-endian word, a colour 0x00RRGGBB.
struct Palette {
    std::array<std::array<uint8_t, 4>, 256> entries{};

    uint32_t colour(int32_t index) const
    {
        const auto& e = entries[static_cast<uint32_t>(index) & 0xFF];
        return e[0] | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16);
    }
};

} // namespace skyvale::engine
