#pragma once
// Daytime clouds fading towards the horizon.
#include <cstdint>

void drawClouds();
