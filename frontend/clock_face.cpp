/*
 * Turns a time into a picture of text and lays it over a frame. A strftime format is split into
 * pieces so that seconds can be found or removed, and the formatted text is then drawn through a
 * font that fontconfig picks and FreeType renders. ClockFace keeps the finished ink and shadow
 * maps until the text or frame size changes. Placement is worked out separately from the minute
 * and the size of those maps, so update comes before clockPlace, and drawClock last blends the
 * maps into the pixels.
 */
#include "frontend/clock_face.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <climits>
#include <string_view>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace skyvale {

namespace {

// A locale for LC_TIME, "C" where `name` is not installed; freed with it.
class TimeLocale {
public:
    explicit TimeLocale(const std::string& name)
    {
        // With no base locale given, the categories outside LC_TIME are those of the "C" locale,
        // and the process's own locale is not touched.
        locale_ = newlocale(LC_TIME_MASK, name.c_str(), locale_t(0));
        if (!locale_)
            locale_ = newlocale(LC_TIME_MASK, "C", locale_t(0));
    }
    ~TimeLocale()
    {
        if (locale_)
            freelocale(locale_);
    }
    // Not copyable, because two owners would free the same locale twice.
    TimeLocale(const TimeLocale&) = delete;
    TimeLocale& operator=(const TimeLocale&) = delete;
    locale_t get() const { return locale_; }

private:
    locale_t locale_;
};

// One piece of a strftime format: a conversion ("%H", "%-I", "%OM"; `conversion` its letter)
// or one byte of literal text (`conversion` 0).
struct FormatPiece {
    // Holds at least one byte, which isAsciiPunctuation relies on when it reads the first. A
    // multi-byte character is spread over several literal pieces.
    std::string text;
    char conversion = 0;
};

// `format` in pieces, with the composite conversions (%T, %R, %r, %X, %c) spelt out in the
// locale's terms, so that the seconds can be found wherever the locale put them.
void splitFormat(const std::string& format, locale_t locale, int depth, std::vector<FormatPiece>& pieces)
{
    for (size_t i = 0; i < format.size(); ++i) {
        // A lone % at the very end has no conversion letter and counts as literal text.
        if (format[i] != '%' || i + 1 == format.size()) {
            pieces.push_back({std::string(1, format[i]), 0});
            continue;
        }
        size_t end = i + 1;
        while (end < format.size() && std::string_view("_-0^#").find(format[end]) != std::string_view::npos)
            ++end;
        while (end < format.size() && format[end] >= '0' && format[end] <= '9')
            ++end;
        if (end < format.size() && (format[end] == 'E' || format[end] == 'O'))
            ++end;
        // The format ran out before a conversion letter came, so the whole tail is kept as literal
        // text and the scan ends.
        if (end == format.size()) {
            pieces.push_back({format.substr(i), 0});
            break;
        }
        const char c = format[end];
        std::string composite;
        if (c == 'T')
            composite = "%H:%M:%S";
        else if (c == 'R')
            composite = "%H:%M";
        else if (c == 'r')
            composite = nl_langinfo_l(T_FMT_AMPM, locale);
        else if (c == 'X')
            composite = nl_langinfo_l(T_FMT, locale);
        else if (c == 'c')
            composite = nl_langinfo_l(D_T_FMT, locale);
        // A locale's format may itself use composites: where T_FMT is "%r", %X opens into %r and
        // that into hours, minutes and seconds. The depth limit ends the recursion if a format
        // leads back to itself. An empty definition leaves the conversion as it was written.
        if (!composite.empty() && depth < 4)
            splitFormat(composite, locale, depth + 1, pieces);
        else
            pieces.push_back({format.substr(i, end + 1 - i), c});
        i = end;
    }
}

bool isAsciiPunctuation(const FormatPiece& piece)
{
    // Bytes of multi-byte characters fail the range test whether char is signed (they are
    // negative) or not (they are above 0x7F), so a unit such as "分" is not taken for a separator.
    const char c = piece.text[0];
    return piece.conversion == 0 && c > ' ' && c < 0x7F && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z') &&
           !(c >= '0' && c <= '9');
}

// Spreads a small change of x over the whole word, so that neighbouring steps give offsets that
// look unrelated. The same x gives the same result, so no drift state has to be stored.
uint64_t mixBits(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The drift against burn-in: a new offset every few minutes.
constexpr int64_t driftMinutes = 5;

int32_t clockMargin(int32_t shortSide) { return shortSide / 32; }
int32_t clockDrift(int32_t shortSide) { return shortSide / 48; }

// Code points of UTF-8 text; a byte that starts no valid sequence stands for U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& text)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto b = uint8_t(text[i]);
        // The lead byte's top bits give the length; a continuation byte in this place gets 0. For
        // "分", E5 88 86, the length is 3 and the bits gather as 5, 328, 20998, which is U+5206.
        const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        bool valid = length > 0 && i + size_t(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = uint8_t(text[i + size_t(k)]);
            valid = (next >> 6) == 2;
            c = (c << 6) | (next & 0x3F);
        }
        // Only one byte is passed over, so decoding picks up again at the next possible lead byte
        // and a broken sequence does not swallow the characters after it.
        if (!valid) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += size_t(length);
    }
    return out;
}

// One rendered glyph's coverage, placed relative to the pen's start on the baseline.
struct PlacedGlyph {
    int32_t left = 0;
    int32_t top = 0; // of the bitmap's first row, downwards from the baseline
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> coverage;
};

// Three passes of a box blur of `radius` along n values `stride` apart: close to a Gaussian.
void blurLine(uint8_t* values, int32_t n, size_t stride, int32_t radius, std::vector<uint8_t>& scratch)
{
    scratch.resize(size_t(n));
    const int32_t span = 2 * radius + 1;
    for (int pass = 0; pass < 3; ++pass) {
        // The pass reads from a copy because the sum later subtracts values whose places have
        // already been overwritten.
        for (int32_t i = 0; i < n; ++i)
            scratch[size_t(i)] = values[size_t(i) * stride];
        int32_t sum = 0;
        for (int32_t i = 0; i < std::min(radius, n); ++i)
            sum += scratch[size_t(i)];
        for (int32_t i = 0; i < n; ++i) {
            if (i + radius < n)
                sum += scratch[size_t(i + radius)];
            if (i - radius - 1 >= 0)
                sum -= scratch[size_t(i - radius - 1)];
            values[size_t(i) * stride] = uint8_t((sum + span / 2) / span);
        }
    }
}

} // namespace

namespace {

// The format's pieces without its seconds: each goes with the separator before it ("%M:%S")
// or, where there is none, the unit after it ("%M分%S秒").
std::vector<FormatPiece> piecesWithoutSeconds(const std::string& format, locale_t locale)
{
    std::vector<FormatPiece> pieces;
    splitFormat(format, locale, 0, pieces);
    for (size_t i = 0; i < pieces.size();) {
        if (pieces[i].conversion != 'S') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        // Stepping back one piece makes the erase take the separator too: "%H:%M:%S" becomes
        // "%H:%M". Without a separator the literal text up to a space goes instead, so "%M分%S秒 %p"
        // keeps its " %p". After the erase, i already stands on the next piece to look at.
        if (i > 0 && isAsciiPunctuation(pieces[i - 1]))
            --i;
        else
            while (end < pieces.size() && pieces[end].conversion == 0 && pieces[end].text != " ")
                ++end;
        pieces.erase(pieces.begin() + std::ptrdiff_t(i), pieces.begin() + std::ptrdiff_t(end));
    }
    return pieces;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

} // namespace

std::string defaultClockFormat(const std::string& locale)
{
    const TimeLocale time(locale);
    std::string format;
    bool hours = false;
    bool minutes = false;
    // The locale's own time format without its seconds: "%I:%M:%S %p" gives "%I:%M %p". The time
    // locale has to outlive this call, since expanding composites reads from it.
    for (const FormatPiece& piece : piecesWithoutSeconds(nl_langinfo_l(T_FMT, time.get()), time.get())) {
        format += piece.text;
        hours = hours || std::string_view("HIkl").find(piece.conversion) != std::string_view::npos;
        minutes = minutes || piece.conversion == 'M';
    }
    format = trimmed(format);
    // A locale format that does not yield both an hour and a minute is no use as a clock, so the
    // plain 24-hour form stands in.
    if (!hours || !minutes || format.empty())
        return "%H:%M";
    return format;
}

bool clockShowsSeconds(const std::string& format, const std::string& locale)
{
    const TimeLocale time(locale);
    std::vector<FormatPiece> pieces;
    // Searching the expanded pieces finds seconds that are hidden in %T, %X or %c as well as those
    // written out.
    splitFormat(format, time.get(), 0, pieces);
    return std::any_of(pieces.begin(), pieces.end(),
                       [](const FormatPiece& p) { return p.conversion == 'S' || p.conversion == 's'; });
}

std::string clockFormatWithoutSeconds(const std::string& format, const std::string& locale)
{
    // A format without seconds comes back exactly as given, with its composites and outer spaces
    // intact; otherwise the result is the expanded, trimmed spelling. One made of nothing but
    // seconds comes back empty, for which clockText gives no text.
    if (!clockShowsSeconds(format, locale))
        return format;
    const TimeLocale time(locale);
    std::string without;
    for (const FormatPiece& piece : piecesWithoutSeconds(format, time.get()))
        if (piece.conversion != 's')
            without += piece.text;
    return trimmed(without);
}

std::string clockText(const std::string& format, const std::tm& time, const std::string& locale)
{
    if (format.empty())
        return {};
    const TimeLocale timeLocale(locale);
    // One byte more than the longest text, for the terminator that strftime counts in the size but
    // not in its result.
    char text[maxClockText + 1];
    // 0 both for nothing and for too much: either way there is no clock to show.
    const size_t length = strftime_l(text, sizeof text, format.c_str(), &time, timeLocale.get());
    return std::string(text, length);
}

struct ClockFace::Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string family;
    std::string file;
    ~Font()
    {
        // The face goes first, because closing the library also destroys the faces made from it.
        // The null tests let open give up halfway and leave the clean-up to this destructor.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

struct FontMatch {
    std::string file;
    // Which face to load from the file, as one font file can hold several.
    int index = 0;
    std::string family;
    bool named = true; // the family asked for is what was found
};

// The names fontconfig's configuration maps to a family of its choice.
bool isGenericFamily(const FcChar8* family)
{
    // A generic name is answered with a concrete family, so comparing the two names would wrongly
    // report the font as missing.
    for (const char* generic : {"sans-serif", "sans", "serif", "monospace", "mono", "system-ui", "cursive", "fantasy"})
        if (FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(generic)) == 0)
            return true;
    return false;
}

// The scalable font fontconfig matches to `pattern` (which this takes), with or without its family.
bool matchFont(FcConfig* config, FcPattern* pattern, bool defaultFamily, FontMatch& match)
{
    if (defaultFamily) {
        // Just the family is replaced; a style in the pattern, such as bold, still takes part in
        // the match.
        FcPatternDel(pattern, FC_FAMILY);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    }
    FcChar8* asked = nullptr;
    FcPatternGetString(pattern, FC_FAMILY, 0, &asked);
    // Copied now, because the substitution below adds families of its own to the pattern, which is
    // then destroyed along with the string that asked points to.
    const std::string family = asked ? reinterpret_cast<const char*>(asked) : "";
    FcPatternDel(pattern, FC_SCALABLE);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!font)
        return false;
    FcChar8* file = nullptr;
    FcChar8* name = nullptr;
    FcBool scalable = FcFalse;
    // Matching returns the nearest font rather than one that meets every request, so scalability
    // has to be checked on the result.
    const bool found = FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch &&
                       FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
    if (found) {
        match.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(font, FC_INDEX, 0, &match.index) != FcResultMatch)
            match.index = 0;
        if (FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch)
            match.family = reinterpret_cast<const char*>(name);
        const auto* wanted = reinterpret_cast<const FcChar8*>(family.c_str());
        match.named = family.empty() || isGenericFamily(wanted);
        // A font can carry several family names, for instance in different languages, and any one
        // of them equal to the name asked for will do.
        for (int i = 0; !match.named && FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            match.named = FcStrCmpIgnoreCase(name, wanted) == 0;
    }
    FcPatternDestroy(font);
    return found;
}

} // namespace

// A face with an empty message is the font asked for; a face with a message is a substitute; a
// null result comes with the reason.
std::unique_ptr<ClockFace> ClockFace::open(const std::string& name, std::string& message)
{
    message.clear();
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        message = "fontconfig cannot load its configuration";
        return nullptr;
    }
    const auto* spelt = reinterpret_cast<const FcChar8*>(name.c_str());
    FontMatch match;
    FcPattern* pattern = FcNameParse(spelt);
    bool found = pattern && matchFont(config, pattern, name.empty(), match);
    // A name that cannot be parsed, or that led to some other family, gets a second match with
    // sans-serif. The first pattern was used up by matchFont, so the name is parsed again. If the
    // first match found nothing at all, there is no second try.
    if (!pattern || (found && !match.named)) {
        // The default family, in the style asked for where the name says one.
        FcPattern* again = pattern ? FcNameParse(spelt) : FcPatternCreate();
        found = again && matchFont(config, again, true, match);
        if (found)
            message = "clock font \"" + name + "\" not found; using " + match.family;
    }
    // The configuration can go here because match holds copies of the strings.
    FcConfigDestroy(config);
    if (!found) {
        message = "no font for the clock: fontconfig finds no scalable font (apt-get install fonts-dejavu-core)";
        return nullptr;
    }
    auto font = std::make_unique<Font>();
    font->family = match.family;
    font->file = match.file;
    if (FT_Init_FreeType(&font->library) != 0) {
        // Cleared so that Font's destructor does not close a library that never started.
        font->library = nullptr;
        message = "FreeType cannot start";
        return nullptr;
    }
    if (FT_New_Face(font->library, match.file.c_str(), match.index, &font->face) != 0) {
        font->face = nullptr;
        message = "FreeType cannot load the clock font " + match.file;
        return nullptr;
    }
    return std::unique_ptr<ClockFace>(new ClockFace(std::move(font)));
}

ClockFace::ClockFace(std::unique_ptr<Font> font) : font_(std::move(font)) {}
// Defined here, where Font is complete, as destroying a unique_ptr to it requires.
ClockFace::~ClockFace() = default;

const std::string& ClockFace::family() const { return font_->family; }
const std::string& ClockFace::file() const { return font_->file; }
const ClockImage& ClockFace::image() const { return image_; }

namespace {

// The text's glyphs at `em` pixels, with the line's ascent and descent; false where FreeType
// fails.
bool layOut(FT_Face face, const std::vector<char32_t>& text, int32_t em, std::vector<PlacedGlyph>& glyphs,
            int32_t& ascent, int32_t& descent)
{
    glyphs.clear();
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0)
        return false;
    // Metrics are in 1/64 pixel, and adding 63 rounds up so that the line box does not cut into a
    // glyph: 1000 gives 16 for 15.6 pixels. The descender is negative below the baseline, hence
    // the sign.
    ascent = int32_t((face->size->metrics.ascender + 63) / 64);
    descent = int32_t((-face->size->metrics.descender + 63) / 64);
    FT_Pos pen = 0; // 26.6
    FT_UInt previous = 0;
    for (char32_t c : text) {
        // %n and %t give control characters: spaces here.
        const FT_UInt index = FT_Get_Char_Index(face, c < 0x20 ? U' ' : c);
        // Index 0 is the font's missing glyph, which takes no part in kerning, and the first
        // character has no neighbour to kern with.
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector kerning{};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kerning) == 0)
                pen += kerning.x;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return false;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        PlacedGlyph glyph;
        // The pen keeps its fraction and is rounded only for placing, so rounding errors do not
        // add up along the line.
        glyph.left = int32_t((pen + 32) / 64) + face->glyph->bitmap_left;
        glyph.top = -face->glyph->bitmap_top;
        glyph.width = int32_t(bitmap.width);
        glyph.rows = int32_t(bitmap.rows);
        // A space has an empty bitmap and adds no glyph, but its advance below still moves the
        // pen.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && glyph.width > 0 && glyph.rows > 0) {
            glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.rows));
            for (int32_t y = 0; y < glyph.rows; ++y)
                std::copy_n(bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch, glyph.width,
                            glyph.coverage.begin() + std::ptrdiff_t(y) * glyph.width);
            glyphs.push_back(std::move(glyph));
        }
        pen += face->glyph->advance.x;
        previous = index;
    }
    return true;
}

// The shadow's offset and blur radius for a given em: a soft halo a little down and right.
int32_t shadowOffset(int32_t em) { return std::max(1, em / 36); }
int32_t shadowRadius(int32_t em) { return std::max(1, em / 20); }

// The box around the glyphs and their shadow, and the ink and shadow in it.
void compose(const std::vector<PlacedGlyph>& glyphs, int32_t em, int32_t ascent, int32_t descent, ClockImage& image)
{
    image = ClockImage();
    if (glyphs.empty())
        return;
    // Starting from the font's ascent and descent, not from the ink, keeps the box height steady
    // as the digits change, unless a glyph reaches beyond them. The width does follow the ink.
    int32_t left = INT32_MAX, right = INT32_MIN, top = -ascent, bottom = descent;
    for (const PlacedGlyph& g : glyphs) {
        left = std::min(left, g.left);
        right = std::max(right, g.left + g.width);
        top = std::min(top, g.top);
        bottom = std::max(bottom, g.top + g.rows);
    }
    const int32_t offset = shadowOffset(em);
    const int32_t radius = shadowRadius(em);
    // For an em of 108 the offset is 3, the radius 5 and the pad 16. The extra offset in width and
    // height leaves room for the shifted shadow, so its writes stay inside the maps.
    const int32_t pad = 3 * radius + 1; // how far three blur passes spread, and a pixel
    image.width = right - left + 2 * pad + offset;
    image.height = bottom - top + 2 * pad + offset;
    const size_t size = size_t(image.width) * size_t(image.height);
    image.ink.assign(size, 0);
    image.shadow.assign(size, 0);
    for (const PlacedGlyph& g : glyphs) {
        const int32_t x0 = g.left - left + pad;
        const int32_t y0 = g.top - top + pad;
        for (int32_t y = 0; y < g.rows; ++y)
            for (int32_t x = 0; x < g.width; ++x) {
                const uint8_t c = g.coverage[size_t(y) * size_t(g.width) + size_t(x)];
                uint8_t& ink = image.ink[size_t(y0 + y) * size_t(image.width) + size_t(x0 + x)];
                // Kerned glyphs may overlap, so the sum is held at 255 instead of wrapping round
                // to a faint value.
                ink = uint8_t(std::min(255, ink + c));
                uint8_t& dark = image.shadow[size_t(y0 + y + offset) * size_t(image.width) + size_t(x0 + x + offset)];
                dark = uint8_t(std::min(255, dark + c));
            }
    }
    std::vector<uint8_t> scratch;
    // Blurring rows and then columns gives the two-dimensional blur at far less cost than a square
    // window.
    for (int32_t y = 0; y < image.height; ++y)
        blurLine(image.shadow.data() + size_t(y) * size_t(image.width), image.width, 1, radius, scratch);
    for (int32_t x = 0; x < image.width; ++x)
        blurLine(image.shadow.data() + x, image.height, size_t(image.width), radius, scratch);
    // Strengthened, so that the halo is dark right up to the strokes, and held below black.
    for (uint8_t& s : image.shadow)
        s = uint8_t(std::min(255, s * 2) * 210 / 255);
}

} // namespace

// Returns true when the image was made anew, even if it came out empty, and false when the cached
// one still holds.
bool ClockFace::update(const std::string& text, int32_t frameWidth, int32_t frameHeight)
{
    if (rendered_ && text == text_ && frameWidth == frameWidth_ && frameHeight == frameHeight_)
        return false;
    // The request is recorded before rendering, so text that cannot be drawn is not tried again on
    // each call with the same arguments.
    rendered_ = true;
    text_ = text;
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
    image_ = ClockImage();
    constexpr int32_t smallestEm = 6;
    const int32_t shortSide = std::min(frameWidth, frameHeight);
    const std::vector<char32_t> codes = decodeUtf8(text);
    // At most nine tenths of the frame across, so that it fits beside the margin.
    const int64_t widest = int64_t(frameWidth) * 9 / 10;
    // Held to a size FreeType renders in moments, whatever the window.
    int32_t em = std::min(shortSide / 10, 1024);
    std::vector<PlacedGlyph> glyphs;
    while (!codes.empty() && em >= smallestEm) {
        int32_t ascent = 0, descent = 0;
        if (!layOut(font_->face, codes, em, glyphs, ascent, descent))
            break;
        compose(glyphs, em, ascent, descent, image_);
        // An image without glyphs has width 0 and leaves here too, so the division below has a
        // positive divisor.
        if (image_.width <= widest)
            return true;
        // The width goes nearly as the em; hinting may want another step down.
        em = std::min(em - 1, int32_t(int64_t(em) * widest / image_.width));
    }
    // Drops a last attempt that was still too wide, or whatever was there when the layout failed.
    image_ = ClockImage();
    return true;
}

ClockPlace clockPlace(int32_t frameWidth, int32_t frameHeight, int32_t boxWidth, int32_t boxHeight, int64_t minute)
{
    const int32_t shortSide = std::min(frameWidth, frameHeight);
    const int32_t margin = clockMargin(shortSide);
    const uint32_t drift = uint32_t(std::max(0, clockDrift(shortSide))) + 1;
    // Division truncates toward zero, so negative minutes are corrected to round down: minutes -5
    // to -1 all belong to step -1 instead of sharing step 0 with 0 to 4.
    int64_t step = minute / driftMinutes;
    if (minute % driftMinutes < 0)
        --step;
    const uint64_t bits = mixBits(uint64_t(step));
    // The two halves of the mixed word give independent offsets. For a short side of 1080 the
    // margin is 33 and each offset 0..22, so the box ends 33 to 55 pixels from the right and
    // bottom edges when it fits.
    const int64_t dx = int64_t(uint32_t(bits) % drift);
    const int64_t dy = int64_t(uint32_t(bits >> 32) % drift);
    const int64_t x = int64_t(frameWidth) - boxWidth - margin - dx;
    const int64_t y = int64_t(frameHeight) - boxHeight - margin - dy;
    // A box larger than the frame gets an upper limit of 0 and starts at the left or top edge.
    return {int32_t(std::clamp<int64_t>(x, 0, std::max<int64_t>(0, int64_t(frameWidth) - boxWidth))),
            int32_t(std::clamp<int64_t>(y, 0, std::max<int64_t>(0, int64_t(frameHeight) - boxHeight)))};
}

void drawClock(const ClockImage& image, ClockPlace place, const PixelFormat& format, Frame& frame)
{
    // Passes the frame's width as the stride, so its rows must follow one another without gaps.
    drawClock(image, place, format, frame.pixels.data(), size_t(frame.width), frame.width, frame.height);
}

void drawClock(const ClockImage& image, ClockPlace place, const PixelFormat& format, uint32_t* pixels, size_t stride,
               int32_t width, int32_t height)
{
    // Clips the box to the target; an empty image or a box wholly above or below it leaves no rows
    // to draw. stride counts pixels, not bytes.
    const int32_t x0 = std::max(0, place.x);
    const int32_t y0 = std::max(0, place.y);
    const int32_t x1 = int32_t(std::min<int64_t>(width, int64_t(place.x) + image.width));
    const int32_t y1 = int32_t(std::min<int64_t>(height, int64_t(place.y) + image.height));
    const uint32_t r = uint32_t(format.redShift), g = uint32_t(format.greenShift), b = uint32_t(format.blueShift);
    // Bits outside the three 8-bit channels are carried over unchanged.
    const uint32_t others = ~((0xFFu << r) | (0xFFu << g) | (0xFFu << b));
    for (int32_t y = y0; y < y1; ++y) {
        const size_t from = size_t(y - place.y) * size_t(image.width) + size_t(x0 - place.x);
        const uint8_t* dark = image.shadow.data() + from;
        const uint8_t* ink = image.ink.data() + from;
        uint32_t* out = pixels + size_t(y) * stride + size_t(x0);
        for (int32_t i = 0; i < x1 - x0; ++i) {
            // Darkened by the shadow, then white over that: v (1 - dark) (1 - ink) + ink, in
            // 16-bit fixed point (255 * 255 scaled by nearly 65536 / 65025, never past it, so
            // that a pixel with neither stays as it is and none passes 255).
            const uint32_t keep = (255 - uint32_t(dark[i])) * (255 - uint32_t(ink[i]));
            // With neither ink nor shadow, keep is 65025 and scale 65533, and a channel of 255
            // still comes out as 255. With a shadow of 210 and no ink, scale is 11564 and 200
            // falls to 35. The 32768 in lift rounds to nearest.
            const uint32_t scale = keep + (keep >> 7);
            const uint32_t lift = (uint32_t(ink[i]) << 16) + 32768;
            const uint32_t pixel = out[i];
            out[i] = (pixel & others) | (((((pixel >> r) & 0xFF) * scale + lift) >> 16) << r) |
                     (((((pixel >> g) & 0xFF) * scale + lift) >> 16) << g) |
                     (((((pixel >> b) & 0xFF) * scale + lift) >> 16) << b);
        }
    }
}

} // namespace skyvale
