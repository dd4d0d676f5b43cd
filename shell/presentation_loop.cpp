/*
 * Runs the thread that paints pictures and shows them through an off-screen frame.
 * renderThreadMain lays out the monitors, then repeats: paint every scene, wait until the next
 * showing is due, compose the scenes and tiles into the ShownFrame and invalidate the window. The
 * window's thread answers by copying from that frame in paintShownFrame, so the frame's lock is
 * what keeps the two apart. Stop and layout requests arrive through atomics in the
 * RenderThreadBlock and are acted on between steps.
 */
#include "shell/presentation_loop.h"

#include <memory>
#include <new>
#include <vector>

#include "frontend/picture_number.h"
#include "shell/logic/monitor_layout.h"
#include "shell/logic/scene_layout.h"
#include "shell/logic/show_clock.h"
#include "shell/saver_runtime.h"

namespace {

// An 8-bit top-down bitmap with a grey colour table, for the border tile.
struct TileBitmapInfo {
    BITMAPINFOHEADER header;
    // GDI looks for the colour table directly behind the header, so this member has to follow it.
    RGBQUAD colours[256];
};

void buildTileInfo(TileBitmapInfo& info)
{
    ZeroMemory(&info, sizeof info);
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = borderTilePixels;
    // A negative height tells GDI that the first row in memory is the top one.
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

// blitScene passes the scene's own header to GDI as a BITMAPINFO, which works only while the two
// layouts agree.
static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));

// Resets the requests and settings but leaves the frame alone: its handles have to go through
// releaseShownFrame, or they would leak.
void clearRenderThreadBlock(RenderThreadBlock& block)
{
    block.window = nullptr;
    block.stopFlags.store(0);
    block.instance = nullptr;
    block.spanMonitors = false;
    block.layoutChanged.store(false);
}

int blitScene(HDC deviceContext, const Scene& scene, const RECT& rect)
{
    // Returns what StretchDIBits returns, or 0 without drawing when the image has no pixels.
    const DibImage& image = scene.image;
    if (!image.pixels())
        return 0;
    return StretchDIBits(deviceContext, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, 0, 0, image.width, image.height, image.pixels(),
                         reinterpret_cast<const BITMAPINFO*>(&image.header), DIB_RGB_COLORS, SRCCOPY);
}

namespace {

// One monitor's share of the window: where its picture goes, the margin its tiles
// are clipped to, and the scene its pictures are painted in.
struct MonitorShow {
    MonitorPlacement placement;
    // A raw handle that no destructor frees: releaseMargins must run before an element is dropped.
    HRGN margin = nullptr;
    // Null when the scene could not be made; painting and presenting then skip this monitor.
    std::unique_ptr<Scene> scene;
    // Set only between painting and presenting, and only where the placement has tiles.
    std::unique_ptr<uint8_t[]> tile;
};

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT area, LPARAM list)
{
    reinterpret_cast<std::vector<PixelRect>*>(list)->push_back({area->left, area->top, area->right, area->bottom});
    return TRUE;
}

// The placements for the window's client area as it is now: in full screen one per
// monitor, in a preview the whole client area.
std::vector<MonitorPlacement> currentPlacements(HWND window, bool spanMonitors)
{
    RECT client{};
    GetClientRect(window, &client);
    POINT corner{0, 0};
    // GetClientRect starts at 0,0, so adding the corner gives screen coordinates: a 320 by 240
    // client area at 100,50 becomes 100,50 to 420,290. The monitor rectangles are in screen
    // coordinates too, as placeMonitors needs both in the same system.
    ClientToScreen(window, &corner);
    std::vector<PixelRect> monitors;
    if (spanMonitors)
        EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors));
    else
        monitors.push_back({corner.x, corner.y, corner.x + client.right, corner.y + client.bottom});
    return placeMonitors(monitors, {corner.x, corner.y, corner.x + client.right, corner.y + client.bottom});
}

void releaseMargins(std::vector<MonitorShow>& shows)
{
    for (MonitorShow& show : shows) {
        if (show.margin)
            DeleteObject(show.margin);
        show.margin = nullptr;
    }
}

// A black frame the size of the window's client area.
void makeFrame(ShownFrame& frame, HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    // The old bitmap is freed and replaced under the lock, because the window's thread may be
    // about to copy from it.
    EnterCriticalSection(&frame.lock);
    releaseShownFrame(frame);
    HDC windowContext = GetDC(window);
    // Made from the window's context, not the memory one: a new memory context holds a monochrome
    // bitmap, and a compatible bitmap would be monochrome too.
    frame.bitmap = CreateCompatibleBitmap(windowContext, client.right, client.bottom);
    frame.deviceContext = frame.bitmap ? CreateCompatibleDC(windowContext) : nullptr;
    ReleaseDC(window, windowContext);
    if (frame.deviceContext) {
        frame.originalBitmap = SelectObject(frame.deviceContext, frame.bitmap);
        PatBlt(frame.deviceContext, 0, 0, client.right, client.bottom, BLACKNESS);
    } else {
        releaseShownFrame(frame); // no memory for it: the window stays black
    }
    LeaveCriticalSection(&frame.lock);
    InvalidateRect(window, nullptr, FALSE);
}

// Lays the monitors out anew on a new black frame, keeping the scenes already made.
// A monitor whose scene cannot be made stays black.
void layOut(HWND window, bool spanMonitors, ShownFrame& frame, std::vector<MonitorShow>& shows)
{
    // Must come before the resize, since elements cut off by a smaller monitor count would take
    // their region handles with them.
    releaseMargins(shows);
    const std::vector<MonitorPlacement> placements = currentPlacements(window, spanMonitors);
    shows.resize(placements.size());
    for (size_t i = 0; i < placements.size(); ++i) {
        MonitorShow& show = shows[i];
        show.placement = placements[i];
        const PixelRect& m = show.placement.monitor;
        const PixelRect& p = show.placement.scene;
        show.margin = CreateRectRgn(m.left, m.top, m.right, m.bottom);
        HRGN sceneRegion = CreateRectRgn(p.left, p.top, p.right, p.bottom);
        // Leaves the monitor's area minus the picture's, so that tiles overlapping the picture's
        // edge are clipped there.
        CombineRgn(show.margin, show.margin, sceneRegion, RGN_DIFF);
        DeleteObject(sceneRegion);
        // Scenes all have the same size, so one made for an earlier layout still fits. One that
        // failed is tried again at each new layout.
        if (!show.scene) {
            show.scene.reset(new (std::nothrow) Scene);
            if (show.scene && createScene(*show.scene, scenePixelsWide, scenePixelsHigh) != 0)
                show.scene.reset();
        }
    }
    makeFrame(frame, window);
}

// Paints the next picture of every monitor, each a different one; false when the
// thread was told to stop.
bool paintPictures(std::vector<MonitorShow>& shows, const RenderOptions& options, const RenderThreadBlock& block)
{
    // Monitors are painted quickly enough to read the same clock tick, so the numbers already used
    // in this round are handed on to keep the pictures different.
    std::vector<int32_t> taken;
    for (MonitorShow& show : shows) {
        if (!show.scene)
            continue;
        int32_t imageNumber = distinctImageNumber(clockImageNumber(systemTicks), taken);
        generateScene(*show.scene, imageNumber, options);
        // The options carry these same flags into generateScene, so after a stop the scene may be
        // incomplete and must not be shown.
        if (block.stopFlags.load() & 1)
            return false;
        taken.push_back(imageNumber);
        if (!show.placement.tiles.empty())
            show.tile = makeBorderTile(*show.scene);
    }
    return true;
}

void presentPictures(HWND window, ShownFrame& frame, std::vector<MonitorShow>& shows, const TileBitmapInfo& tileInfo)
{
    EnterCriticalSection(&frame.lock);
    // Without a frame there is nothing to draw on; the round is dropped and the window stays
    // black.
    if (HDC deviceContext = frame.deviceContext) {
        for (MonitorShow& show : shows) {
            if (!show.scene)
                continue;
            if (show.tile) {
                SelectClipRgn(deviceContext, show.margin);
                for (const TileOrigin& origin : show.placement.tiles)
                    SetDIBitsToDevice(deviceContext, origin.x, origin.y, borderTilePixels, borderTilePixels, 0, 0, 0,
                                      borderTilePixels, show.tile.get(),
                                      reinterpret_cast<const BITMAPINFO*>(&tileInfo), DIB_RGB_COLORS);
                // The margin excludes the picture's area, so the clip must go before the scene is
                // drawn. SelectClipRgn works on a copy, and show.margin stays valid for the next
                // round.
                SelectClipRgn(deviceContext, nullptr);
                show.tile.reset();
            }
            const PixelRect& p = show.placement.scene;
            blitScene(deviceContext, *show.scene, RECT{p.left, p.top, p.right, p.bottom});
        }
        GdiFlush(); // this thread's drawing may be batched: finish it before the window's thread copies it
    }
    LeaveCriticalSection(&frame.lock);
    // Done after the lock is released, as the resulting WM_PAINT needs it in paintShownFrame.
    InvalidateRect(window, nullptr, FALSE);
}

} // namespace

DWORD WINAPI renderThreadMain(LPVOID parameter)
{
    RenderThreadBlock& block = *static_cast<RenderThreadBlock*>(parameter);
    RenderOptions options;
    options.cancelFlags = &block.stopFlags;

    TileBitmapInfo tileInfo;
    buildTileInfo(tileInfo);
    std::vector<MonitorShow> shows;
    // Cleared before the layout is read: a change that comes during layOut sets it again and is
    // picked up by the loop, whereas clearing it afterwards would lose that change.
    block.layoutChanged.store(false);
    layOut(block.window, block.spanMonitors, block.frame, shows);

    ShowClock clock;
    while (!(block.stopFlags.load() & 1)) {
        // The desktop changed while the last pictures were made: they go to the new layout.
        if (block.layoutChanged.exchange(false))
            layOut(block.window, block.spanMonitors, block.frame, shows);
        if (!paintPictures(shows, options, block))
            break;
        const uint32_t now = waitUntilDue(
            clock, [] { return uint32_t(GetTickCount()); }, [](uint32_t ms) { Sleep(ms); });
        // The layout is not checked again after the wait, so a change during painting or waiting
        // takes effect in the next round.
        presentPictures(block.window, block.frame, shows, tileInfo);
        clock.shown(now);
    }

    // Scenes and tiles go with the vector, but the regions need this call. The frame belongs to
    // the block and outlives the thread.
    releaseMargins(shows);
    return 0;
}

void paintShownFrame(ShownFrame& frame, const PAINTSTRUCT& paint)
{
    // Frame and client area share their origin, so the same coordinates serve as source and
    // target.
    const RECT& r = paint.rcPaint;
    EnterCriticalSection(&frame.lock);
    if (frame.deviceContext)
        BitBlt(paint.hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, frame.deviceContext, r.left, r.top,
               SRCCOPY);
    else
        PatBlt(paint.hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, BLACKNESS);
    LeaveCriticalSection(&frame.lock);
}

// Takes no lock itself; makeFrame calls it with the lock held. A second call does nothing, as the
// handles are null by then.
void releaseShownFrame(ShownFrame& frame)
{
    if (frame.deviceContext) {
        // A bitmap cannot be deleted while it is selected into a context, so the original one goes
        // back first.
        SelectObject(frame.deviceContext, frame.originalBitmap);
        DeleteDC(frame.deviceContext);
    }
    if (frame.bitmap)
        DeleteObject(frame.bitmap);
    frame.deviceContext = nullptr;
    frame.bitmap = nullptr;
    frame.originalBitmap = nullptr;
}
