/*
 * Builds the names of wallpaper and lock screen files and reads them back, so that a folder
 * listing alone tells which files are the program's own. The readers share one strict parser that
 * walks a position through the name and gives nullopt at the first mismatch. On top of it, the
 * listing functions choose the next generation, the files to remove and the picture number to go
 * on from.
 */
#include "wallpaper/file_names.h"

#include <algorithm>
#include <map>
#include <set>

#include "skyvale/skyvale.h"

namespace skyvale {

std::string wallpaperFileName(uint32_t generation, std::optional<int32_t> imageNumber, int32_t width,
                              int32_t height, const char* extension, uint32_t part)
{
    // Generation 7, picture 12 at 1920x1080 as png gives "skyvale-7-12-1920x1080.png"; part 2 of
    // it ends in "1920x1080-2.png".
    return "skyvale-" + std::to_string(generation) + "-" +
           (imageNumber ? std::to_string(*imageNumber) : std::string("desktop")) + "-" + std::to_string(width) +
           "x" + std::to_string(height) + (part ? "-" + std::to_string(part) : std::string()) + "." + extension;
}

namespace {

// Reads a run of 1..9 digits at text[at] into value, moving at past it; no leading zero.
bool readNumber(const std::string& text, size_t& at, uint32_t& value)
{
    const size_t start = at;
    value = 0;
    // Up to ten digits are taken so that a run that is too long shows in its length and is
    // refused; nine digits always fit value.
    while (at < text.size() && at - start < 10 && text[at] >= '0' && text[at] <= '9')
        value = value * 10 + uint32_t(text[at++] - '0');
    const size_t length = at - start;
    return length >= 1 && length <= 9 && (length == 1 || text[start] != '0');
}

bool readWord(const std::string& text, size_t& at, const char* word)
{
    // A mismatch leaves at where it was, so the caller can try another reading from the same
    // place.
    const std::string w(word);
    if (text.compare(at, w.size(), w) != 0)
        return false;
    at += w.size();
    return true;
}

struct NameParts {
    uint32_t generation = 0;
    std::optional<int32_t> number; // nullopt: a desktop file
};

// "<generation>-<N or desktop>-<W>x<H>[-<part>].<png or bmp>" from text[at] on.
std::optional<NameParts> readNameRest(const std::string& name, size_t at, bool desktopAllowed)
{
    NameParts parts;
    uint32_t n = 0, width = 0, height = 0;
    if (!readNumber(name, at, parts.generation) || !readWord(name, at, "-"))
        return std::nullopt;
    // Lock file names have no desktop form, so for them a number must stand here.
    if (!(desktopAllowed && readWord(name, at, "desktop"))) {
        if (!readNumber(name, at, n))
            return std::nullopt;
        // Ours even so, but no picture's.
        if (n <= uint32_t(largestImageNumber))
            parts.number = int32_t(n);
    }
    if (!readWord(name, at, "-") || !readNumber(name, at, width) || !readWord(name, at, "x") ||
        !readNumber(name, at, height))
        return std::nullopt;
    uint32_t part = 0;
    if (desktopAllowed && readWord(name, at, "-") && !readNumber(name, at, part))
        return std::nullopt;
    // The rest must be the extension exactly, so a name with anything more, such as ".png.bak", is
    // refused.
    const std::string rest = name.substr(at);
    if (rest != ".png" && rest != ".bmp")
        return std::nullopt;
    return parts;
}

std::optional<NameParts> readWallpaperName(const std::string& name)
{
    size_t at = 0;
    // A lock file's name passes this prefix but fails next, where "lock" stands in place of the
    // generation's digits.
    if (!readWord(name, at, "skyvale-"))
        return std::nullopt;
    return readNameRest(name, at, true);
}

} // namespace

std::optional<uint32_t> wallpaperGeneration(const std::string& name)
{
    const auto parts = readWallpaperName(name);
    return parts ? std::optional<uint32_t>(parts->generation) : std::nullopt;
}

std::optional<int32_t> wallpaperFileNumber(const std::string& name)
{
    const auto parts = readWallpaperName(name);
    return parts ? parts->number : std::nullopt;
}

uint32_t nextWallpaperGeneration(const std::vector<std::string>& names)
{
    uint32_t largest = 0;
    for (const std::string& name : names)
        if (const auto g = wallpaperGeneration(name))
            largest = std::max(largest, *g);
    // Nine digits at most: past them the count starts again, below every file left.
    return largest >= 999999999 ? 1 : largest + 1;
}

std::vector<std::string> earlierWallpaperFiles(const std::vector<std::string>& names, uint32_t keep)
{
    std::vector<std::string> earlier;
    for (const std::string& name : names) {
        const auto g = wallpaperGeneration(name);
        // Compared with != and not <, because after the count starts again at 1 the earlier files
        // have the larger generations.
        if (g && *g != keep)
            earlier.push_back(name);
    }
    return earlier;
}

std::optional<int32_t> numberAfterWallpaper(const std::vector<std::string>& names)
{
    std::map<uint32_t, std::set<int32_t>> numbers; // by generation; a desktop file's has none
    for (const std::string& name : names)
        if (const auto parts = readWallpaperName(name)) {
            // The entry is made even for a file without a number, so a newest generation of one
            // desktop file gives nullopt and not an older generation's numbers.
            std::set<int32_t>& shown = numbers[parts->generation];
            if (parts->number)
                shown.insert(*parts->number);
        }
    if (numbers.empty() || numbers.rbegin()->second.empty())
        return std::nullopt;
    const std::set<int32_t>& newest = numbers.rbegin()->second;
    const int32_t count = largestImageNumber + 1;
    // The first of the run: the one whose number before it is not on show.
    int32_t first = *newest.begin();
    // Finds where the run starts even when it wraps. With 32767 the largest and 0, 1, 32767 on
    // show, 0 follows 32767 and 1 follows 0, but 32766 is absent, so first is 32767 and the result
    // (32767 + 3) % 32768 = 2. If every number is on show, first stays the smallest.
    for (const int32_t n : newest)
        if (!newest.count((n + count - 1) % count)) {
            first = n;
            break;
        }
    return int32_t((first + int64_t(newest.size())) % count);
}

std::string lockFileName(uint32_t process, int32_t imageNumber, int32_t width, int32_t height, const char* extension)
{
    return "skyvale-lock-" + std::to_string(process) + "-" + std::to_string(imageNumber) + "-" +
           std::to_string(width) + "x" + std::to_string(height) + "." + extension;
}

std::optional<uint32_t> lockFileProcess(const std::string& name)
{
    size_t at = 0;
    if (!readWord(name, at, "skyvale-lock-"))
        return std::nullopt;
    // The process stands where a wallpaper's generation does, so it comes back in that field;
    // false also rules out a part.
    const auto parts = readNameRest(name, at, false);
    return parts ? std::optional<uint32_t>(parts->generation) : std::nullopt;
}

} // namespace skyvale
