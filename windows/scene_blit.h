#pragma once
// Painting a scene's picture into a device context, stretched to a rectangle.
#include <windows.h>

#include "skyvale/skyvale.h"

namespace skyvale {

// Copies the whole scene image to rect (left, top, right, bottom), stretching it.
int blitScene(HDC deviceContext, const Scene& scene, const RECT& rect);

} // namespace skyvale
