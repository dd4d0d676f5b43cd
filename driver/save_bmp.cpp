/*
 * Hands the path to the scene's image and returns its result unchanged.
 */
#include "skyvale/skyvale.h"

int saveBmp(const Scene& scene, const char* path) { return scene.image.saveBmp(path); }
