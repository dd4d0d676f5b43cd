/*
 * Stretches a scene's image over a rectangle through GDI, returning 0 when the image has no
 * pixels.
 */
#include "windows/scene_blit.h"

namespace skyvale {

// blitScene casts the image's header to BITMAPINFO, so the two header sizes must agree.
static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));

int blitScene(HDC deviceContext, const Scene& scene, const RECT& rect)
{
    const DibImage& image = sceneImage(scene);
    if (!image.pixels())
        return 0;
    return StretchDIBits(deviceContext, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, 0, 0, image.width, image.height, image.pixels(),
                         reinterpret_cast<const BITMAPINFO*>(&image.header), DIB_RGB_COLORS, SRCCOPY);
}

} // namespace skyvale
