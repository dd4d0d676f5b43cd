#include "sky/comet.h"

// Not painted yet.
void drawComet() {}
