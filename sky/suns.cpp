#include "sky/suns.h"

// Not painted yet.
void drawSuns() {}
