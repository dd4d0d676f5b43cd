#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/contact_sheet.h"
#include "frontend/drift_path.h"
#include "frontend/drift_resample.h"
#include "skyvale/skyvale.h"

using namespace skyvale;

namespace {

struct Size {
    int32_t width, height;
};

TEST(DriftPaintSize, AboutASeventhLargerWithTheMonitorsAspectWithinThePaintedSizes)
{
    struct Case {
        Size monitor;
        Size painted;
        bool aspectKept;
    };
    const Case cases[] = {
        {{320, 240}, {368, 276}, true},
        {{1920, 1080}, {2208, 1242}, true},
        {{1080, 1920}, {1242, 2208}, true},
        {{3440, 1440}, {3956, 1656}, true},
        {{5120, 1440}, {5888, 1656}, true},
        {{3840, 2160}, {4416, 2484}, true},
        // Near the largest size: less room, down to none.
        {{7000, 3937}, {7680, 4319}, true},
        {{7680, 4320}, {7680, 4320}, true},
        {{320, 4000}, {346, 4320}, true},
        // A preview window: the smallest painting, a larger margin.
        {{200, 150}, {320, 240}, true},
        // Beyond the largest: the largest of its aspect, to be scaled up.
        {{8000, 4500}, {7680, 4320}, true},
        // An aspect no painted size has: each dimension held to its range.
        {{10000, 240}, {7680, 240}, false},
    };
    for (const Case& c : cases) {
        const PaintSize painted = driftPaintSize(c.monitor.width, c.monitor.height);
        const auto label = testing::Message() << c.monitor.width << "x" << c.monitor.height;
        EXPECT_EQ(painted, (PaintSize{c.painted.width, c.painted.height})) << label;
        EXPECT_TRUE(sizeSupported(painted.width, painted.height)) << label;
        if (c.aspectKept) {
            // Each side rounded on its own: the cross products differ by at most half of each.
            const int64_t skew = int64_t(painted.width) * c.monitor.height - int64_t(painted.height) * c.monitor.width;
            EXPECT_LE(2 * std::llabs(skew), int64_t(c.monitor.width) + c.monitor.height) << label;
        }
    }
}

// Of each path, how far the window's edges move between two times, in painting pixels.
double moved(const DriftWindow& a, const DriftWindow& b, const DriftPath& path)
{
    return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y),
                     std::fabs(a.x + a.scale * path.frameWidth - b.x - b.scale * path.frameWidth),
                     std::fabs(a.y + a.scale * path.frameHeight - b.y - b.scale * path.frameHeight)});
}

bool same(const DriftWindow& a, const DriftWindow& b) { return a.x == b.x && a.y == b.y && a.scale == b.scale; }

TEST(DriftPath, InsideThePaintingSmoothAndEasedAtBothEnds)
{
    const Size monitors[] = {{1920, 1080}, {1080, 1920}, {320, 240}, {5120, 1440}, {7000, 3937}, {200, 150}, {8000, 4500}};
    for (const Size& monitor : monitors) {
        const PaintSize painting = driftPaintSize(monitor.width, monitor.height);
        const double sharpest = std::min({1.0, double(painting.width) / monitor.width,
                                          double(painting.height) / monitor.height});
        const double room = std::max(painting.width - monitor.width * sharpest, painting.height - monitor.height * sharpest);
        for (int32_t n = 0; n <= largestImageNumber; n += 331) {
            const DriftPath path = driftPath(n, monitor.width, monitor.height, painting);
            const auto label = testing::Message() << "picture " << n << " on " << monitor.width << "x" << monitor.height;
            const DriftWindow start = driftWindow(path, 0), end = driftWindow(path, 1);
            DriftWindow previous = start;
            for (int32_t step = 0; step <= 1000; ++step) {
                const DriftWindow w = driftWindow(path, step / 1000.0);
                ASSERT_GE(w.x, 0) << label;
                ASSERT_GE(w.y, 0) << label;
                ASSERT_LE(w.x + w.scale * monitor.width, painting.width + 1e-9) << label;
                ASSERT_LE(w.y + w.scale * monitor.height, painting.height + 1e-9) << label;
                ASSERT_GE(w.scale, sharpest - 1e-12) << label << ": zoomed in beyond pixel for pixel";
                // Small steps, small moves: the easing peaks at 15/8 of the mean speed, and an
                // edge moves at most three times the room as the window crosses and resizes.
                ASSERT_LE(moved(previous, w, path), 6 * room / 1000 + 1e-9) << label << " at step " << step;
                previous = w;
            }
            // Eased to rest with no jolt: of the whole zoom (or of a pan, the whole move) the
            // first and last hundredth of the time hold 1e-5; a jump in acceleration leaves 3e-4.
            auto share = [&](double t0, double t1) {
                const DriftWindow a = driftWindow(path, t0), b = driftWindow(path, t1);
                if (start.scale != end.scale)
                    return std::fabs(b.scale - a.scale) / std::fabs(end.scale - start.scale);
                return moved(a, b, path) / moved(start, end, path);
            };
            if (start.scale != end.scale || moved(start, end, path) > 0) {
                EXPECT_LE(share(0, 0.01), 2e-5) << label;
                EXPECT_LE(share(0.99, 1), 2e-5) << label;
            }
            EXPECT_TRUE(same(driftWindow(path, -1), start)) << label;
            EXPECT_TRUE(same(driftWindow(path, 2), end)) << label;
        }
    }
}

TEST(DriftPath, VariedFromPictureToPictureAndStillWithoutRoom)
{
    const PaintSize painting = driftPaintSize(1920, 1080);
    std::array<int32_t, 4> kinds{};
    int32_t rightward = 0, downward = 0;
    const int32_t count = 200;
    for (int32_t n = 0; n < count; ++n) {
        const DriftPath path = driftPath(n, 1920, 1080, painting);
        ++kinds[size_t(driftKind(n))];
        const DriftWindow start = driftWindow(path, 0), end = driftWindow(path, 1);
        // A visible drift: the room is 288 x 162 pixels.
        EXPECT_GE(moved(start, end, path), 60) << "picture " << n;
        rightward += end.x > start.x;
        downward += end.y > start.y;
    }
    for (const int32_t k : kinds)
        EXPECT_GE(k, count / 8);
    EXPECT_GT(rightward, count / 4);
    EXPECT_LT(rightward, 3 * count / 4);
    EXPECT_GT(downward, count / 4);
    EXPECT_LT(downward, 3 * count / 4);

    // At the largest size there is no room: the picture stands still, pixel for pixel.
    for (int32_t n = 0; n < 8; ++n) {
        const DriftPath path = driftPath(n, largestWidth, largestHeight, driftPaintSize(largestWidth, largestHeight));
        for (const double t : {0.0, 0.3, 1.0}) {
            const DriftWindow w = driftWindow(path, t);
            EXPECT_EQ(w.x, 0);
            EXPECT_EQ(w.y, 0);
            EXPECT_EQ(w.scale, 1);
        }
    }
}

// A painting of varied bytes, its row padding set apart: an odd width leaves padding.
struct NoisePainting {
    DibImage image;
    NoisePainting(int32_t width, int32_t height)
    {
        EXPECT_EQ(image.create(width, height), ImageError::none);
        uint32_t s = 12345;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < image.stride; ++x) {
                s = s * 1103515245u + 12345u;
                image.at(0, y)[x] = x < 3 * width ? uint8_t(s >> 23) : 0xFF;
            }
        }
    }
};

// The painting's pixel (blue, green, red) as the frame holds it.
uint32_t displayed(const DibImage& image, int32_t x, int32_t y, const PixelFormat& f)
{
    const uint8_t* p = image.at(x, y);
    return (uint32_t(p[2]) << f.redShift) | (uint32_t(p[1]) << f.greenShift) | (uint32_t(p[0]) << f.blueShift);
}
int32_t channelOf(uint32_t pixel, int32_t shift) { return int32_t((pixel >> shift) & 0xFF); }

const PixelFormat formats[] = {{16, 8, 0}, {0, 8, 16}, {24, 16, 8}, {20, 10, 0}};

TEST(DriftResample, PixelForPixelOnWholePixelsAndHalfwayBetween)
{
    const NoisePainting painting(37, 23);
    const int32_t width = 21, height = 11; // a tail past the 4-pixel steps
    Frame frame;
    DriftScratch scratch;
    for (const PixelFormat& f : formats) {
        for (const auto& [x, y] : {std::pair{0, 0}, {5, 3}, {37 - width, 23 - height}}) {
            ASSERT_TRUE(composeDriftFrame(painting.image, {double(x), double(y), 1}, width, height, f, frame, scratch));
            ASSERT_EQ(frame.pixels.size(), size_t(width) * height);
            for (int32_t j = 0; j < height; ++j)
                for (int32_t i = 0; i < width; ++i)
                    ASSERT_EQ(frame.pixels[size_t(j) * width + i], displayed(painting.image, x + i, y + j, f))
                        << "window at " << x << "," << y << ", pixel " << i << "," << j << ", red at " << f.redShift;
        }
        // Half a pixel across or down: each channel the mean of the two, halves rounded up;
        // both: the mean of four, within one.
        for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}}) {
            ASSERT_TRUE(composeDriftFrame(painting.image, {2 + 0.5 * dx, 4 + 0.5 * dy, 1}, width, height, f, frame,
                                          scratch));
            for (int32_t j = 0; j < height; ++j)
                for (int32_t i = 0; i < width; ++i)
                    for (const int32_t shift : {f.redShift, f.greenShift, f.blueShift}) {
                        const int32_t sum = channelOf(displayed(painting.image, 2 + i, 4 + j, f), shift) +
                                            channelOf(displayed(painting.image, 2 + i + dx, 4 + j + dy, f), shift) +
                                            channelOf(displayed(painting.image, 2 + i, 4 + j + dy, f), shift) +
                                            channelOf(displayed(painting.image, 2 + i + dx, 4 + j, f), shift);
                        const int32_t got = channelOf(frame.pixels[size_t(j) * width + i], shift);
                        if (dx + dy == 1)
                            ASSERT_EQ(got, (sum / 2 + 1) / 2) << i << "," << j;
                        else
                            ASSERT_NEAR(got, sum / 4.0, 1.0) << i << "," << j;
                    }
        }
    }
}

// The documented sampling in floating point: frame pixel (i, j) is the painting at
// (x + (i + 1/2) scale - 1/2, ...), held to the edge pixels' centres, mixed bilinearly.
double reference(const DibImage& image, const DriftWindow& w, int32_t i, int32_t j, int32_t byte)
{
    const double px = std::clamp(w.x + (i + 0.5) * w.scale - 0.5, 0.0, image.width - 1.0);
    const double py = std::clamp(w.y + (j + 0.5) * w.scale - 0.5, 0.0, image.height - 1.0);
    const int32_t x0 = int32_t(px), y0 = int32_t(py);
    const int32_t x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
    const double fx = px - x0, fy = py - y0;
    auto at = [&](int32_t x, int32_t y) { return double(image.at(x, y)[byte]); };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

TEST(DriftResample, BilinearAtAnyPlaceAndScaleWithinTwo)
{
    const NoisePainting painting(61, 47);
    const int32_t width = 45, height = 33;
    const DriftWindow windows[] = {
        {3.3, 7.77, 1},          {0.01, 0.99, 1.07},       {61 - 45 * 1.15, 47 - 33 * 1.15, 1.15},
        {2.5, 1.25, 1.3},        {10.2, 5.6, 0.6},         {0, 0, 0.5}, // enlarging: the edges held
        {61 - 45 * 0.5, 47 - 33 * 0.5, 0.5}, {0.002, 13.998, 1.001},
    };
    Frame frame;
    DriftScratch scratch;
    for (const DriftWindow& w : windows) {
        ASSERT_TRUE(composeDriftFrame(painting.image, w, width, height, PixelFormat{}, frame, scratch));
        double worst = 0, sum = 0;
        for (int32_t j = 0; j < height; ++j)
            for (int32_t i = 0; i < width; ++i)
                for (int32_t byte = 0; byte < 3; ++byte) {
                    const double got = channelOf(frame.pixels[size_t(j) * width + i], 8 * byte);
                    const double error = std::fabs(got - reference(painting.image, w, i, j, byte));
                    worst = std::max(worst, error);
                    sum += error;
                }
        // Two roundings, and points placed to 1/256 between neighbours up to 255 apart.
        const auto label = testing::Message() << "window " << w.x << "," << w.y << " at scale " << w.scale;
        EXPECT_LE(worst, 2.0) << label;
        EXPECT_LT(sum / (3.0 * width * height), 0.5) << label;
        for (size_t k = 0; k < frame.pixels.size(); ++k)
            ASSERT_EQ(frame.pixels[k] >> 24, 0u);
    }
}

TEST(DriftResample, TheEdgeReachesOnlyTheFramesEdgeRowOrColumn)
{
    // A one-pixel border round a plain inside, and the row padding apart from both.
    const int32_t pw = 61, ph = 45, width = 32, height = 22;
    const uint32_t border = 0xF01080, inside = 0x20A040;
    DibImage painting;
    ASSERT_EQ(painting.create(pw, ph), ImageError::none);
    for (int32_t y = 0; y < ph; ++y) {
        std::fill_n(painting.at(0, y), painting.stride, uint8_t(0xFF));
        for (int32_t x = 0; x < pw; ++x)
            painting.putPixel(x, y, x == 0 || y == 0 || x == pw - 1 || y == ph - 1 ? border : inside);
    }
    Frame frame;
    DriftScratch scratch;
    for (const double scale : {1.0, 1.05, 1.2}) {
        const double right = pw - width * scale, bottom = ph - height * scale;
        // Against each edge, midway along it, and into two corners.
        const DriftWindow windows[] = {{0, bottom / 2, scale},     {right, bottom / 2, scale}, {right / 2, 0, scale},
                                       {right / 2, bottom, scale}, {0, 0, scale},              {right, bottom, scale}};
        // The frame's edge pixel samples (scale - 1) / 2 inside the border pixel's centre.
        const double share = 1 - (scale - 1) / 2;
        for (const DriftWindow& w : windows) {
            ASSERT_TRUE(composeDriftFrame(painting, w, width, height, PixelFormat{}, frame, scratch));
            for (int32_t j = 0; j < height; ++j)
                for (int32_t i = 0; i < width; ++i) {
                    const bool side = (w.x == 0 && i == 0) || (w.x == right && i == width - 1);
                    const bool end = (w.y == 0 && j == 0) || (w.y == bottom && j == height - 1);
                    const uint32_t got = frame.pixels[size_t(j) * width + i];
                    const auto label = testing::Message()
                                       << "scale " << scale << ", window " << w.x << "," << w.y << ", pixel " << i
                                       << "," << j;
                    if (!side && !end) {
                        ASSERT_EQ(got, inside) << label;
                        continue;
                    }
                    const double inBorder = 1 - (side ? 1 - share : 1) * (end ? 1 - share : 1);
                    for (int32_t byte = 0; byte < 3; ++byte)
                        ASSERT_NEAR(channelOf(got, 8 * byte),
                                    channelOf(border, 8 * byte) * inBorder + channelOf(inside, 8 * byte) * (1 - inBorder),
                                    1.0)
                            << label;
                }
        }
    }
}

TEST(DriftResample, RefusesWhatItCannotDraw)
{
    const NoisePainting painting(40, 30);
    DibImage empty;
    Frame frame;
    DriftScratch scratch;
    EXPECT_FALSE(composeDriftFrame(empty, {0, 0, 1}, 10, 10, PixelFormat{}, frame, scratch));
    EXPECT_FALSE(composeDriftFrame(painting.image, {0, 0, 0}, 10, 10, PixelFormat{}, frame, scratch));
    EXPECT_FALSE(composeDriftFrame(painting.image, {std::nan(""), 0, 1}, 10, 10, PixelFormat{}, frame, scratch));
    EXPECT_FALSE(composeDriftFrame(painting.image, {0, 0, 1}, 0, 10, PixelFormat{}, frame, scratch));
}

// A frame back into a 24-bit image, to be reduced like a painting.
void frameImage(const Frame& frame, DibImage& image)
{
    ASSERT_EQ(image.create(frame.width, frame.height), ImageError::none);
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x)
            image.putPixel(x, y, frame.pixels[size_t(y) * frame.width + x]);
}

std::vector<uint8_t> reduced(const DibImage& image)
{
    DibImage small;
    EXPECT_EQ(small.create(160, 120), ImageError::none);
    reduceByArea(image, small, 0, 0, 160, 120);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < 120; ++y)
        out.insert(out.end(), small.at(0, y), small.at(160, y));
    return out;
}

double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0;
    for (size_t k = 0; k < a.size(); ++k)
        sum += std::abs(int32_t(a[k]) - int32_t(b[k]));
    return sum / double(a.size());
}

SceneHandle painted(int32_t number, int32_t width, int32_t height)
{
    SceneHandle scene = newScene(width, height);
    if (scene)
        generateScene(*scene, number);
    return scene;
}

TEST(DriftResample, AFrameOfTheDriftIsThePicture)
{
    const int32_t number = 12345, width = 1920, height = 1080;
    const PaintSize size = driftPaintSize(width, height);
    const SceneHandle drifting = painted(number, size.width, size.height);
    const SceneHandle plain = painted(number, width, height);
    const SceneHandle other = painted(number + 1, width, height);
    ASSERT_TRUE(drifting && plain && other);
    const std::vector<uint8_t> picture = reduced(sceneImage(*plain));
    const double otherDistance = meanDifference(reduced(sceneImage(*other)), picture);
    const DriftPath path = driftPath(number, width, height, size);
    const double widest = std::min(double(size.width) / width, double(size.height) / height);
    int32_t wholeWindows = 0;
    Frame frame;
    DriftScratch scratch;
    for (const double t : {0.0, 0.5, 1.0}) {
        const DriftWindow window = driftWindow(path, t);
        ASSERT_TRUE(composeDriftFrame(sceneImage(*drifting), window, width, height, PixelFormat{}, frame, scratch));
        DibImage image;
        frameImage(frame, image);
        const double distance = meanDifference(reduced(image), picture);
        const auto label = testing::Message() << "t = " << t << ", scale " << window.scale;
        // The whole painting is the picture at the monitor's size, all but exactly.
        if (window.scale == widest) {
            ++wholeWindows;
            EXPECT_LT(distance, 2.0) << label;
        }
        // Pixel for pixel the window shows 87% of the painting across: the sun's and the moon's
        // edges move by up to a tenth of the frame, some 14 levels on the mean (more where the
        // window stands in a corner), where another picture is about a hundred.
        EXPECT_LT(distance, 20.0) << label;
        EXPECT_LT(distance, otherDistance / 4) << label;
        RecordProperty("distance_at_" + std::to_string(int(t * 10)), std::to_string(distance));
    }
    // Picture 12345 zooms out: t = 1 shows the whole painting.
    EXPECT_EQ(wholeWindows, 1);
    RecordProperty("other_picture_distance", std::to_string(otherDistance));
}

} // namespace
