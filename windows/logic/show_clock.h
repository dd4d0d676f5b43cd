#pragma once
// The saver's timing rules on the 32-bit millisecond tick count, which wraps
// around every 2^32 ms: all comparisons are on the signed difference, so they
// hold across the wrap. The saver core keeps the picture cadence.
#include <cstdint>

namespace skyvale {

inline constexpr uint32_t pictureIntervalMs = 3000;
inline constexpr uint32_t showPollMs = 50;
inline constexpr uint32_t mouseQuietMs = 500;

// True while mouse moves must be ignored because the display mode just changed.
inline bool mouseStillQuiet(uint32_t now, uint32_t quietUntil) { return int32_t(now - quietUntil) < 0; }

// The saver closes once the pointer has moved this far from where it was first seen.
inline constexpr int32_t mouseMoveTolerance = 4;
inline bool mouseMovedFar(int32_t x0, int32_t y0, int32_t x, int32_t y)
{
    const int32_t dx = x > x0 ? x - x0 : x0 - x;
    const int32_t dy = y > y0 ? y - y0 : y0 - y;
    return dx > mouseMoveTolerance || dy > mouseMoveTolerance;
}

} // namespace skyvale
