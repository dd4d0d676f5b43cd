// The picture of the day: one rule for every front end, the browser viewer included.
#include "skyvale/skyvale.h"

namespace skyvale {

// The driver is where the face meets the engine: its calls are the engine's.
using namespace engine;

int32_t dailyPictureNumber(int64_t daysSince1970)
{
    // Reduced first so that no day count overflows; the same residue as the rule itself.
    const int64_t d = ((daysSince1970 % 32768) + 32768) % 32768;
    return static_cast<int32_t>((d * 9301 + 12345) % 32768);
}

int64_t daysSince1970(int32_t year, int32_t month, int32_t day)
{
    // Counted in 400-year eras of 146097 days, each year starting on 1 March so that the
    // leap day comes last.
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace skyvale
