#include "sky/galaxy.h"

// Not painted yet.
void drawGalaxy() {}
