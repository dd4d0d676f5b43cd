#pragma once
// The scene image and size, and the calls that bracket the engine's use.
#include <cstdint>

#include "engine/dib_image.h"

extern DibImage sceneImage;
extern int32_t sceneWidth;
extern int32_t sceneHeight;

// 0, or -1 when the image cannot be created (also when it already has pixels).
int initSceneBuffers(int32_t width, int32_t height);
int freeSceneBuffers();
