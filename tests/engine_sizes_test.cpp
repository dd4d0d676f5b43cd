// Picture N at any size is the catalogue picture N: the same composition, painted at the
// frame's resolution and continued beyond it, with the catalogue's exposure.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "picture_compare.h"
#include "skyvale/skyvale.h"

using namespace skyvale;
using namespace skyvale::engine;

using namespace picture_compare;

namespace {

// Two pictures of each land kind by day and by night.
std::vector<int32_t> numbersOfEveryKind(int32_t each)
{
    std::vector<int32_t> numbers;
    int32_t found[4][2] = {};
    for (int32_t n = 0; n <= largestImageNumber && int32_t(numbers.size()) < 8 * each; ++n) {
        PictureDescription d;
        if (!describePicture(n, d))
            continue;
        const PictureSummary s = summarizePicture(d);
        int32_t& count = found[s.landKind][s.day ? 1 : 0];
        if (count < each) {
            ++count;
            numbers.push_back(n);
        }
    }
    return numbers;
}

struct Size {
    int32_t width, height;
};

} // namespace

TEST(PicturesAtEverySize, CoreReducedIsTheCataloguePicture)
{
    const std::vector<int32_t> numbers = numbersOfEveryKind(1);
    ASSERT_EQ(numbers.size(), 8u);
    const Size sizes[] = {{1920, 1440}, {2560, 1440}, {1080, 1920}, {5120, 1440}, {3840, 2160}, {320, 240}};
    for (const int32_t n : numbers) {
        const auto catalogue = paint(n, catalogueWidth, catalogueHeight);
        ASSERT_TRUE(catalogue);
        for (const Size& size : sizes) {
            const auto frame = paint(n, size.width, size.height);
            ASSERT_TRUE(frame);
            const double difference = coreDifference(n, *frame, *catalogue);
            EXPECT_LT(difference, 5.0) << "picture " << n << " at " << size.width << "x" << size.height;
        }
    }
}

TEST(PicturesAtEverySize, ExposureFollowsTheCataloguePicture)
{
    const Size sizes[] = {{1080, 1920}, {3840, 2160}};
    for (int32_t n = 0; n < 30; ++n) {
        const auto catalogue = paint(n, catalogueWidth, catalogueHeight);
        ASSERT_TRUE(catalogue);
        const double expected = nearWhiteShare(catalogue->image);
        for (const Size& size : sizes) {
            const auto frame = paint(n, size.width, size.height);
            ASSERT_TRUE(frame);
            // The continued sky and land carry their own share: a portrait frame adds more of
            // them than a wide one adds of the sun's glow beyond the core.
            EXPECT_NEAR(nearWhiteShare(frame->image), expected, 0.07)
                << "picture " << n << " at " << size.width << "x" << size.height;
        }
    }
}

namespace {

int32_t brightness(const DibImage& image, int32_t x, int32_t y)
{
    const uint32_t p = image.getPixel(x, y);
    return int32_t(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255));
}

// Stars of a night picture that stand alone: bright pixels with a dark neighbourhood.
std::vector<std::pair<int32_t, int32_t>> lonelyStars(const DibImage& image, int32_t bottom)
{
    std::vector<std::pair<int32_t, int32_t>> stars;
    for (int32_t y = 3; y < bottom - 3; ++y)
        for (int32_t x = 3; x < image.width - 3; ++x) {
            if (brightness(image, x, y) < 200)
                continue;
            bool alone = true;
            for (int32_t dy = -3; dy <= 3 && alone; ++dy)
                for (int32_t dx = -3; dx <= 3 && alone; ++dx)
                    alone = (dx == 0 && dy == 0) || brightness(image, x + dx, y + dy) < 24;
            if (alone)
                stars.push_back({x, y});
        }
    return stars;
}

// Blobs of lit pixels (above `level`) of at most `largest` pixels in a rectangle: stars.
int32_t countStars(const DibImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level,
                   int32_t largest)
{
    std::vector<uint8_t> seen(size_t(image.width) * size_t(image.height), 0);
    int32_t stars = 0;
    std::vector<std::pair<int32_t, int32_t>> stack;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            if (seen[size_t(y) * size_t(image.width) + size_t(x)] || brightness(image, x, y) < level)
                continue;
            int32_t area = 0;
            stack.push_back({x, y});
            seen[size_t(y) * size_t(image.width) + size_t(x)] = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++area;
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int32_t qx = px + dx, qy = py + dy;
                    if (qx < x0 || qy < y0 || qx >= x1 || qy >= y1)
                        continue;
                    uint8_t& s = seen[size_t(qy) * size_t(image.width) + size_t(qx)];
                    if (!s && brightness(image, qx, qy) >= level) {
                        s = 1;
                        stack.push_back({qx, qy});
                    }
                }
            }
            stars += area <= largest;
        }
    return stars;
}

// The picture as it stands after the sky's step (its gradient and stars), and the finished one.
struct SkyAndPicture {
    std::unique_ptr<Scene> scene;
    std::vector<uint32_t> sky; // the pixels after "sky", row by row
};
SkyAndPicture paintKeepingSky(int32_t number, int32_t width, int32_t height)
{
    SkyAndPicture out{std::make_unique<Scene>(), {}};
    if (out.scene->create(width, height) != 0)
        return out;
    const StepObserver observer = [&](const char* step) {
        if (std::string(step) != "sky")
            return;
        out.sky.resize(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                out.sky[size_t(y) * size_t(width) + size_t(x)] = out.scene->image.getPixel(x, y);
    };
    RenderOptions options;
    options.observer = &observer;
    options.rendering = SizedRendering::composition;
    generateScene(*out.scene, number, options);
    return out;
}

// Night pictures without a galaxy, whose stars are the sky's own.
std::vector<int32_t> nightWithoutGalaxy(int32_t count)
{
    std::vector<int32_t> numbers;
    for (int32_t n = 0; int32_t(numbers.size()) < count; ++n) {
        PictureDescription d;
        if (describePicture(n, d) && !d.state.isDay && d.galaxyAndPlanets == 0)
            numbers.push_back(n);
    }
    return numbers;
}

} // namespace

TEST(PicturesAtEverySize, AStarIsASmallRoundStarNotABlock)
{
    int32_t checked = 0;
    for (const int32_t n : nightWithoutGalaxy(3)) {
        const SkyAndPicture catalogue = paintKeepingSky(n, catalogueWidth, catalogueHeight);
        const SkyAndPicture frame = paintKeepingSky(n, 3840, 2160);
        ASSERT_FALSE(catalogue.sky.empty());
        ASSERT_FALSE(frame.sky.empty());
        const CompositionPlace place = compositionPlace(3840, 2160);
        const double s = place.scale;
        auto frameBrightness = [&](int32_t x, int32_t y) {
            const uint32_t p = frame.sky[size_t(y) * 3840 + size_t(x)];
            return int32_t(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255));
        };
        // The sky's own stars, alone in their neighbourhood.
        DibImage sky;
        ASSERT_EQ(sky.create(catalogueWidth, catalogueHeight), ImageError::none);
        for (int32_t y = 0; y < catalogueHeight; ++y)
            for (int32_t x = 0; x < catalogueWidth; ++x)
                sky.putPixel(x, y, catalogue.sky[size_t(y) * catalogueWidth + size_t(x)]);
        for (const auto& [x, y] : lonelyStars(sky, catalogue.scene->state.horizonY)) {
            const int32_t cx = int32_t(place.x + s * (x + 0.5)), cy = int32_t(place.y + s * (y + 0.5));
            const int32_t peak = frameBrightness(cx, cy);
            ASSERT_GT(peak, 100) << "picture " << n << ": no star where the catalogue's star at " << x << "," << y
                                 << " lies";
            // The pixels lit to at least half the peak, and their bounding box.
            int32_t lit = 0, left = cx, right = cx, top = cy, bottom = cy;
            for (int32_t dy = -6; dy <= 6; ++dy)
                for (int32_t dx = -6; dx <= 6; ++dx)
                    if (frameBrightness(cx + dx, cy + dy) * 2 >= peak) {
                        ++lit;
                        left = std::min(left, cx + dx), right = std::max(right, cx + dx);
                        top = std::min(top, cy + dy), bottom = std::max(bottom, cy + dy);
                    }
            const double box = double(right - left + 1) * (bottom - top + 1);
            // As much area as the catalogue's pixel, round: a disc fills about 79 % of its box.
            EXPECT_NEAR(lit, s * s, 0.5 * s * s) << "picture " << n << " star " << x << "," << y;
            EXPECT_LT(lit / box, 0.9) << "picture " << n << " star " << x << "," << y << " is a block";
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
}

TEST(PicturesAtEverySize, TheWiderSkyHasTheCoresStarsPerArea)
{
    const int32_t width = 5120, height = 1440;
    const CompositionPlace place = compositionPlace(width, height);
    int64_t coreStars = 0, sideStars = 0;
    double coreArea = 0, sideArea = 0;
    for (const int32_t n : nightWithoutGalaxy(4)) {
        const SkyAndPicture frame = paintKeepingSky(n, width, height);
        ASSERT_FALSE(frame.sky.empty());
        DibImage sky;
        ASSERT_EQ(sky.create(width, height), ImageError::none);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                sky.putPixel(x, y, frame.sky[size_t(y) * size_t(width) + size_t(x)]);
        const int32_t bottom = int32_t(place.y + place.scale * frame.scene->state.horizonY);
        const int32_t coreLeft = int32_t(place.x), coreRight = int32_t(place.x + place.width);
        const int32_t largest = int32_t(3 * place.scale * place.scale);
        coreStars += countStars(sky, coreLeft, 0, coreRight, bottom, 60, largest);
        sideStars += countStars(sky, 0, 0, coreLeft, bottom, 60, largest) +
                     countStars(sky, coreRight, 0, width, bottom, 60, largest);
        coreArea += double(coreRight - coreLeft) * bottom;
        sideArea += double(width - (coreRight - coreLeft)) * bottom;
    }
    ASSERT_GT(coreStars, 100);
    const double ratio = (sideStars / sideArea) / (coreStars / coreArea);
    EXPECT_GT(ratio, 0.8) << sideStars << " stars beside the core, " << coreStars << " in it";
    EXPECT_LT(ratio, 1.25) << sideStars << " stars beside the core, " << coreStars << " in it";
}

namespace {

// The difference across line `at` (a column, or a row): the band's mean colour of the three
// lines before it against the three from it on. Means, so that grain does not hide a step.
double stepAcross(const DibImage& image, bool columns, int32_t at, int32_t from, int32_t to)
{
    auto mean = [&](int32_t first, int32_t channel) {
        double sum = 0;
        for (int32_t line = first; line < first + 3; ++line)
            for (int32_t i = from; i < to; ++i) {
                const uint32_t p = columns ? image.getPixel(line, i) : image.getPixel(i, line);
                sum += (p >> (8 * channel)) & 255;
            }
        return sum / (3.0 * (to - from));
    };
    double step = 0;
    for (int32_t channel = 0; channel < 3; ++channel)
        step += std::abs(mean(at - 3, channel) - mean(at, channel)) / 3;
    return step;
}

} // namespace

TEST(PicturesAtEverySize, NoSeamWhereTheCompositionEnds)
{
    const Size sizes[] = {{2560, 1440}, {5120, 1440}, {1080, 1920}};
    for (const int32_t n : numbersOfEveryKind(1)) {
        for (const Size& size : sizes) {
            const auto frame = paint(n, size.width, size.height);
            ASSERT_TRUE(frame);
            const CompositionPlace place = compositionPlace(size.width, size.height);
            const bool wide = place.width < size.width;
            const int32_t edges[2] = {int32_t(wide ? place.x : place.y) + 1,
                                      int32_t(wide ? place.x + place.width : place.y + place.height)};
            const int32_t length = wide ? size.height : size.width;
            // Band by band, so that a seam in the sky or in the land alone is not averaged away;
            // a seam runs along the edge, while a rock or a cloud that happens to end on it
            // makes a step in a band or two.
            for (const int32_t edge : edges) {
                int32_t bands = 0, stepped = 0;
                for (int32_t from = 0; from < length; from += 96, ++bands) {
                    const int32_t to = std::min(length, from + 96);
                    const double step = stepAcross(frame->image, wide, edge, from, to);
                    // A seam is a step larger than any the picture makes nearby.
                    double usual = 0;
                    for (int32_t k = 3; k <= 24; k += 3)
                        usual = std::max({usual, stepAcross(frame->image, wide, edge + k, from, to),
                                          stepAcross(frame->image, wide, edge - k, from, to)});
                    stepped += step > 1.5 * usual + 1.5;
                }
                EXPECT_LE(stepped, bands / 5) << "picture " << n << " at " << size.width << "x" << size.height
                                              << (wide ? ": column " : ": row ") << edge << ", " << stepped
                                              << " of " << bands << " bands";
            }
        }
    }
}

namespace {

int32_t luminance(uint32_t p) { return int32_t((p >> 16) & 255) * 3 + int32_t((p >> 8) & 255) * 6 + int32_t(p & 255); }

// The widths of the strong edges met along the rows of a rectangle: for each jump of the
// luminance across 8 pixels, how many pixels lie between 10 % and 90 % of the way.
std::vector<int32_t> edgeWidths(const DibImage& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    std::vector<int32_t> widths;
    for (int32_t y = y0; y < y1; y += 3)
        for (int32_t x = x0 + 8; x < x1 - 8; ++x) {
            const int32_t a = luminance(image.getPixel(x - 4, y)), b = luminance(image.getPixel(x + 4, y));
            if (std::abs(a - b) < 900)
                continue;
            int32_t lo = a, hi = a;
            for (int32_t k = -7; k <= 7; ++k) {
                const int32_t v = luminance(image.getPixel(x + k, y));
                lo = std::min(lo, v), hi = std::max(hi, v);
            }
            int32_t between = 0;
            for (int32_t k = -7; k <= 7; ++k) {
                const int32_t v = luminance(image.getPixel(x + k, y));
                between += v > lo + (hi - lo) / 10 && v < hi - (hi - lo) / 10;
            }
            widths.push_back(between);
            x += 8;
        }
    return widths;
}

int32_t median(std::vector<int32_t> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// The catalogue picture enlarged s times with bilinear interpolation, where edgeWidths looks: what
// the frame must not be.
std::unique_ptr<DibImage> enlarged(const DibImage& source, int32_t width, int32_t height, const CompositionPlace& p)
{
    auto out = std::make_unique<DibImage>();
    if (out->create(width, height) != ImageError::none)
        return nullptr;
    // Only the rows and columns edgeWidths reads: every third row, the composition's columns.
    for (int32_t y = 0; y < height; y += 3)
        for (int32_t x = std::max(0, int32_t(p.x)); x < std::min(width, int32_t(p.x + p.width)); ++x) {
            const double u = std::clamp((x + 0.5 - p.x) / p.scale - 0.5, 0.0, 638.999);
            const double v = std::clamp((y + 0.5 - p.y) / p.scale - 0.5, 0.0, 478.999);
            const int32_t i = int32_t(u), j = int32_t(v);
            const double fx = u - i, fy = v - j;
            uint32_t colour = 0;
            for (int32_t shift = 0; shift < 24; shift += 8) {
                auto c = [&](int32_t cx, int32_t cy) { return double((source.getPixel(cx, cy) >> shift) & 255); };
                const double top = c(i, j) + (c(i + 1, j) - c(i, j)) * fx;
                const double bottom = c(i, j + 1) + (c(i + 1, j + 1) - c(i, j + 1)) * fx;
                colour |= uint32_t(top + (bottom - top) * fy + 0.5) << shift;
            }
            out->putPixel(x, y, colour);
        }
    return out;
}

} // namespace

TEST(PicturesAtEverySize, EdgesAreSharpAtTheFramesResolutionNotEnlarged)
{
    // Planets, moons, ridges, rocks, craters and the river of every land kind at 4K.
    const int32_t width = 3840, height = 2160;
    const CompositionPlace place = compositionPlace(width, height);
    std::vector<int32_t> frameEdges, enlargedEdges;
    for (const int32_t n : numbersOfEveryKind(1)) {
        const auto frame = paint(n, width, height);
        const auto catalogue = paint(n, catalogueWidth, catalogueHeight);
        const auto big = enlarged(catalogue->image, width, height, place);
        const int32_t x0 = int32_t(place.x), x1 = int32_t(place.x + place.width);
        for (const int32_t w : edgeWidths(frame->image, x0, 0, x1, height))
            frameEdges.push_back(w);
        for (const int32_t w : edgeWidths(*big, x0, 0, x1, height))
            enlargedEdges.push_back(w);
    }
    ASSERT_GT(frameEdges.size(), 200u);
    std::printf("edges: %zu in the frames, median width %d; %zu in the enlarged pictures, median %d\n",
                frameEdges.size(), median(frameEdges), enlargedEdges.size(), median(enlargedEdges));
    // A sharp edge crosses in a pixel or two, its ramp antialiased and grained; an
    // enlargement spreads it over about the scale (4.5) and more.
    EXPECT_LE(median(frameEdges), 3);
    EXPECT_GE(median(enlargedEdges), 6);
}
