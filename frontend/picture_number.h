#pragma once
// Numbers for pictures drawn from the clock: two drawn in the same tick are the same
// picture, so a saver steps to a number not yet on show.
#include <cstdint>
#include <vector>

namespace skyvale {

// drawn, or the next number after it (wrapping past the largest) that is not in taken.
int32_t distinctImageNumber(int32_t drawn, const std::vector<int32_t>& taken);

} // namespace skyvale
