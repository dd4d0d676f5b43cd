#pragma once
// A pointer that moves further than this from where it first was, in either direction,
// ends the saver: the Windows saver's tolerance, so that a table's tremor does not.
inline constexpr double pointerMoveTolerance = 4;

inline bool pointerMovedFar(double x0, double y0, double x, double y)
{
    const double dx = x > x0 ? x - x0 : x0 - x;
    const double dy = y > y0 ? y - y0 : y0 - y;
    return dx > pointerMoveTolerance || dy > pointerMoveTolerance;
}
