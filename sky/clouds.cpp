#include "sky/clouds.h"

// Not painted yet.
void drawClouds() {}
