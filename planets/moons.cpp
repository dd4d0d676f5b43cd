#include "planets/moons.h"

// Not painted yet.
void drawMoons() {}
