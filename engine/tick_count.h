#pragma once
// The engine's one touch of the platform: a millisecond tick count.
#include <cstdint>

using TickSource = uint32_t (*)();

// Milliseconds from the installed source (a steady clock unless one is installed).
uint32_t tickCount();
// Lets a platform shell supply its own clock (the system tick count); nullptr restores the default.
void setTickSource(TickSource source);
