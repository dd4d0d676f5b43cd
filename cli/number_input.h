#pragma once
// The numbers a sheet reads from standard input: numbers and lists (as on the command
// line), separated by white space, of any length.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace skyvale {

// Reads up to `capacity` bytes into `buffer`: how many (0 at the end), or -1 with errno set.
using InputReader = std::function<long(char* buffer, size_t capacity)>;

struct NumberInput {
    int status = 0;      // 0; 2 for a list that is not one (or holds a NUL byte); 1 when reading failed
    std::string message; // what is wrong, for status 1 and 2
    std::vector<int32_t> numbers; // the first `most` numbers
    size_t listed = 0;            // how many the input names, past `most` too
};

// Reads the whole input through `read`, appending to `numbers` (which may hold some).
NumberInput readNumberInput(const InputReader& read, std::vector<int32_t> numbers, size_t most);

} // namespace skyvale
