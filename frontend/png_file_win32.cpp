// PNG output on Windows through the Windows Imaging Component, which every Windows has
// since Vista, so that skyvale.exe needs no library of its own for it. Its encoder makes
// the header, the pixels and the end; the text chunks are put in after the header here,
// since its metadata writer is not on every system. The compression is the encoder's
// own: the pixels are those of the other builds' files, the bytes may not be.
#include "frontend/png_file.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "frontend/png_keyword.h"

namespace skyvale {

namespace {

// Releases a COM object when it goes out of scope.
template <typename T> struct Held {
    T* p = nullptr;
    ~Held()
    {
        if (p)
            p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// COM on the calling thread for as long as the object lives: a thread of its own (a batch's
// workers) or one that has it already, in whichever model.
struct ComScope {
    HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    bool usable() const { return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE; }
    ~ComScope()
    {
        if (SUCCEEDED(result))
            CoUninitialize();
    }
};

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0xffffffffu)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// A tEXt chunk: the keyword, a NUL, the text.
std::vector<uint8_t> textChunk(const PngText& entry)
{
    std::vector<uint8_t> chunk;
    putBigEndian(chunk, uint32_t(entry.key.size() + 1 + entry.value.size()));
    for (const char c : std::string("tEXt") + entry.key + std::string(1, '\0') + entry.value)
        chunk.push_back(uint8_t(c));
    putBigEndian(chunk, crc32(chunk.data() + 4, chunk.size() - 4) ^ 0xffffffffu);
    return chunk;
}

// The encoder's file, in memory; false when any step fails.
bool encode(const DibImage& image, IStream* stream)
{
    Held<IWICImagingFactory> factory;
    Held<IWICBitmapEncoder> encoder;
    Held<IWICBitmapFrameEncode> frame;
    Held<IPropertyBag2> options;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.out()))) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.out(), options.out())) || FAILED(frame->Initialize(options.p)) ||
        FAILED(frame->SetSize(UINT(image.width), UINT(image.height))))
        return false;
    // The image's rows are blue-green-red, top first, as this format lays them out.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        return false;
    // In bands, so that no call's byte count nears the 32-bit limit.
    const int32_t band = std::max(1, int32_t((1 << 26) / image.stride));
    for (int32_t y = 0; y < image.height; y += band) {
        const int32_t rows = std::min(band, image.height - y);
        if (FAILED(frame->WritePixels(UINT(rows), UINT(image.stride), UINT(rows) * UINT(image.stride),
                                      const_cast<BYTE*>(image.at(0, y)))))
            return false;
    }
    return SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

} // namespace

// The level is libpng's; the encoder here has none to set.
bool writePng(const DibImage& image, const std::vector<PngText>& text, const ByteSink& sink, int level)
{
    if (!image.pixels() || image.width <= 0 || image.height <= 0 || level < 0 || level > 9)
        return false;
    for (const PngText& entry : text)
        if (!validPngKeyword(entry.key) || entry.value.find('\0') != std::string::npos)
            return false;
    const ComScope com;
    Held<IStream> stream;
    if (!com.usable() || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) || !encode(image, stream.p))
        return false;
    HGLOBAL memory = nullptr;
    STATSTG stat{};
    if (FAILED(GetHGlobalFromStream(stream.p, &memory)) || FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return false;
    const auto* file = static_cast<const uint8_t*>(GlobalLock(memory));
    if (!file)
        return false;
    const size_t size = size_t(stat.cbSize.QuadPart);
    // The signature, then the header chunk (13 bytes of data), which must come first.
    constexpr size_t headerEnd = 8 + 4 + 4 + 13 + 4;
    bool done = size > headerEnd && std::memcmp(file + 12, "IHDR", 4) == 0 && sink(file, headerEnd);
    for (size_t i = 0; done && i < text.size(); ++i) {
        const std::vector<uint8_t> chunk = textChunk(text[i]);
        done = sink(chunk.data(), chunk.size());
    }
    done = done && sink(file + headerEnd, size - headerEnd);
    GlobalUnlock(memory);
    return done;
}

} // namespace skyvale
