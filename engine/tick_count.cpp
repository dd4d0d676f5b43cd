/*
 * Each tick read goes through one replaceable function pointer.
 */
#include "engine/tick_count.h"

#include <chrono>

namespace {

uint32_t steadyMilliseconds()
{
    using namespace std::chrono;
    // Keeps the low 32 bits, so the count wraps after about 49.7 days.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TickSource currentSource = steadyMilliseconds;

} // namespace

uint32_t tickCount() { return currentSource(); }

void setTickSource(TickSource source) { currentSource = source ? source : steadyMilliseconds; }
