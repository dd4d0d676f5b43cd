#include "planets/big_planet.h"

// Not painted yet.
void drawBigPlanet() {}
