#include "sky/sky.h"

// Not painted yet.
void drawSky() {}
