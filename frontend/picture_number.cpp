/*
 * Steps a drawn number past those already taken.
 */
#include "frontend/picture_number.h"

#include <algorithm>

#include "skyvale/skyvale.h"

namespace skyvale {

int32_t distinctImageNumber(int32_t drawn, const std::vector<int32_t>& taken)
{
    int32_t number = drawn;
    // Ends only if taken lacks some number in range; 32767 with 32767 and 0 taken gives 1.
    while (std::find(taken.begin(), taken.end(), number) != taken.end())
        number = number == largestImageNumber ? 0 : number + 1;
    return number;
}

} // namespace skyvale
