#pragma once
#include "engine/dib_image.h"

// DibImage::saveBmp applied to sceneImage: 0, or -1 when the file could not be written.
int saveSceneBmp(const char* path);
