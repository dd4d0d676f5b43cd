// Fuzzes the reader of the numbers a sheet takes on standard input: the first byte sets
// how many bytes each read hands over, the rest is the input. A read must never change
// what the input means: the numbers are those of the input read in one piece, inside
// the catalogue and the cap, and a failure always says why.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/number_input.h"
#include "frontend/number_list.h"

using namespace skyvale;

namespace {

NumberInput readInPieces(const std::string& text, size_t step, size_t most)
{
    size_t at = 0;
    return readNumberInput(
        [&](char* buffer, size_t capacity) -> long {
            const size_t n = std::min({step, capacity, text.size() - at});
            std::memcpy(buffer, text.data() + at, n);
            at += n;
            return long(n);
        },
        {}, most);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t step = size_t(data[0] % 17) + 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t most = 64;
    const NumberInput pieces = readInPieces(text, step, most);
    const NumberInput whole = readInPieces(text, text.size() + 1, most);
    if (pieces.status != whole.status || pieces.numbers != whole.numbers || pieces.listed != whole.listed ||
        pieces.message != whole.message)
        __builtin_trap();
    if (pieces.status != 0 && pieces.message.empty())
        __builtin_trap();
    if (pieces.status == 0) {
        if (pieces.numbers.size() > most || pieces.listed < pieces.numbers.size() ||
            (pieces.listed > pieces.numbers.size() && pieces.numbers.size() != most))
            __builtin_trap();
        for (int32_t n : pieces.numbers)
            if (n < 0 || n > largestImageNumber)
                __builtin_trap();
        if (text.find('\0') != std::string::npos)
            __builtin_trap();
        // One word is read as the command line reads the same list.
        if (!text.empty() && text.find_first_of(" \t\n\r\v\f") == std::string::npos) {
            std::vector<int32_t> listed;
            std::string message;
            size_t count = 0;
            if (!parseNumberList(text, listed, message, "sheet", most, &count) || listed != pieces.numbers ||
                count != pieces.listed)
                __builtin_trap();
        }
    }
    return 0;
}
