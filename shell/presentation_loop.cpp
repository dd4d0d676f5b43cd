#include "shell/presentation_loop.h"

#include <memory>

#include <new>

#include "shell/logic/scene_layout.h"
#include "shell/logic/show_clock.h"
#include "shell/saver_runtime.h"

namespace {

// An 8-bit top-down bitmap with a grey colour table, for the border tile.
struct TileBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

void buildTileInfo(TileBitmapInfo& info)
{
    ZeroMemory(&info, sizeof info);
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = borderTilePixels;
    info.header.biHeight = -borderTilePixels;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    for (int i = 0; i < 256; ++i) {
        info.colours[i].rgbBlue = BYTE(i);
        info.colours[i].rgbGreen = BYTE(i);
        info.colours[i].rgbRed = BYTE(i);
        info.colours[i].rgbReserved = 0;
    }
}

} // namespace

static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));

void clearRenderThreadBlock(RenderThreadBlock& block)
{
    block.window = nullptr;
    block.stopFlags.store(0);
    block.instance = nullptr;
}

int blitScene(HDC deviceContext, const Scene& scene, const RECT& rect)
{
    const DibImage& image = scene.image;
    if (!image.pixels)
        return 0;
    return StretchDIBits(deviceContext, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, 0, 0, image.width, image.height, image.pixels,
                         reinterpret_cast<const BITMAPINFO*>(&image.header), DIB_RGB_COLORS, SRCCOPY);
}

DWORD WINAPI renderThreadMain(LPVOID parameter)
{
    RenderThreadBlock& block = *static_cast<RenderThreadBlock*>(parameter);
    const std::unique_ptr<Scene> scene(new (std::nothrow) Scene);
    if (!scene || createScene(*scene, scenePixelsWide, scenePixelsHigh) != 0)
        return 0; // no memory for the picture: leave the window black
    RenderOptions options;
    options.cancelFlags = &block.stopFlags;
    options.ticks = systemTicks;

    HRGN marginRegion = CreateRectRgn(0, 0, 1, 1);
    RECT client{};
    GetClientRect(block.window, &client);
    const int32_t clientWidth = client.right;
    const int32_t clientHeight = client.bottom;
    HRGN clientRegion = CreateRectRgnIndirect(&client);
    const PixelRect placed = sceneRectFor(clientWidth, clientHeight);
    const RECT sceneRect{placed.left, placed.top, placed.right, placed.bottom};
    HRGN sceneRegion = CreateRectRgnIndirect(&sceneRect);
    CombineRgn(marginRegion, clientRegion, sceneRegion, RGN_DIFF);
    DeleteObject(clientRegion);
    DeleteObject(sceneRegion);

    HDC deviceContext = GetDC(block.window);
    TileBitmapInfo tileInfo;
    buildTileInfo(tileInfo);
    PatBlt(deviceContext, 0, 0, clientWidth, clientHeight, BLACKNESS);

    const bool withMargin = clientNeedsMargin(clientWidth, clientHeight);
    const std::vector<TileOrigin> tiles =
        withMargin ? borderTileOrigins(clientWidth, clientHeight) : std::vector<TileOrigin>{};
    ShowClock clock;
    for (;;) {
        int32_t imageNumber = -1;
        generateScene(*scene, imageNumber, options);
        if (block.stopFlags.load() & 1)
            break;
        std::unique_ptr<uint8_t[]> tile;
        if (withMargin)
            tile = makeBorderTile(*scene);

        const uint32_t now = waitUntilDue(
            clock, [] { return uint32_t(GetTickCount()); }, [](uint32_t ms) { Sleep(ms); });

        if (tile) {
            SelectClipRgn(deviceContext, marginRegion);
            for (const TileOrigin& origin : tiles)
                SetDIBitsToDevice(deviceContext, origin.x, origin.y, borderTilePixels,
                                  borderTilePixels, 0, 0, 0, borderTilePixels, tile.get(),
                                  reinterpret_cast<const BITMAPINFO*>(&tileInfo), DIB_RGB_COLORS);
            SelectClipRgn(deviceContext, nullptr);
            tile.reset();
        }
        blitScene(deviceContext, *scene, sceneRect);
        clock.shown(now);
    }

    ReleaseDC(block.window, deviceContext);
    DeleteObject(marginRegion);
    return 0;
}
