// BMP output. The file is written into a temporary file beside the target and
// renamed over it only when every byte is on disk, so a failed save neither leaves
// a short file nor destroys the one that was there.
#include "engine/dib_image.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

bool writeAll(std::FILE* f, const void* data, size_t n) { return std::fwrite(data, 1, n, f) == n; }

bool writeBmp(std::FILE* f, const DibImage& image)
{
    uint8_t fileHeader[14] = {'B', 'M'};
    put32(fileHeader + 2, uint32_t(image.height) * uint32_t(image.stride) + 54);
    put32(fileHeader + 10, 54);

    const BitmapInfoHeader& h = image.header;
    uint8_t info[40];
    put32(info + 0, h.biSize);
    put32(info + 4, uint32_t(h.biWidth));
    put32(info + 8, uint32_t(h.biHeight < 0 ? -h.biHeight : h.biHeight)); // the file is bottom-up
    put16(info + 12, h.biPlanes);
    put16(info + 14, h.biBitCount);
    put32(info + 16, h.biCompression);
    put32(info + 20, h.biSizeImage);
    put32(info + 24, uint32_t(h.biXPelsPerMeter));
    put32(info + 28, uint32_t(h.biYPelsPerMeter));
    put32(info + 32, h.biClrUsed);
    put32(info + 36, h.biClrImportant);

    if (!writeAll(f, fileHeader, sizeof fileHeader) || !writeAll(f, info, sizeof info))
        return false;
    for (int32_t y = image.height - 1; y >= 0; --y)
        if (!writeAll(f, image.pixels + size_t(y) * image.stride, size_t(image.stride)))
            return false;
    return std::fflush(f) == 0;
}

// Writes straight to path; for targets that are not regular files (devices, pipes),
// which cannot be replaced by a rename.
int saveInPlace(const char* path, const DibImage& image)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return -1;
    bool ok = writeBmp(f, image);
    ok = (std::fclose(f) == 0) && ok;
    return ok ? 0 : -1;
}

} // namespace

int DibImage::saveBmp(const char* path) const
{
    namespace fs = std::filesystem;
    if (!pixels || !path || !*path)
        return -1;
    std::error_code ec;
    const fs::path target(path);
    fs::file_status status = fs::status(target, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status))
        return saveInPlace(path, *this);

    // A name of our own beside the target; "x" would be the exclusive open, but
    // not every C runtime has it, so look before taking a name.
    std::string temp;
    std::FILE* f = nullptr;
    for (int attempt = 0; attempt < 100 && !f; ++attempt) {
        temp = std::string(path) + ".part" + std::to_string(attempt);
        if (fs::exists(fs::path(temp), ec))
            continue;
        f = std::fopen(temp.c_str(), "wb");
        if (!f)
            return -1;
    }
    if (!f)
        return -1;
    bool ok = writeBmp(f, *this);
    ok = (std::fclose(f) == 0) && ok;
    if (ok) {
        fs::rename(fs::path(temp), target, ec);
        ok = !ec;
    }
    if (!ok) {
        std::remove(temp.c_str());
        return -1;
    }
    return 0;
}
