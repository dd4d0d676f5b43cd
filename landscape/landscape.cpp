#include "landscape/landscape.h"

// Not painted yet.
void drawLandscape() {}
