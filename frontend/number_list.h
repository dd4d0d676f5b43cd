#pragma once
// Image numbers as the command lines list them: one number, a range A-B, or numbers and
// ranges separated by commas ("7,12345,100-120"). Read the same by the renderer and the
// savers, with the same messages.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace skyvale {

// A picture N, or with rangeAllowed a range A-B, for `command` (named in the messages):
// "" when it is one, with first and last set, else what is wrong.
std::string parseNumberSpan(const std::string& text, const std::string& command, bool rangeAllowed, int32_t& first,
                            int32_t& last);

// Appends the numbers of a list for `command` (a list's owner, as "a <command> takes at
// most..." names it), which takes so many at most; false, with a message saying what is
// wrong, otherwise. With `listed`, a longer list is no error: the numbers past `most` are
// counted into *listed (with the others) and not kept.
bool parseNumberList(const std::string& text, std::vector<int32_t>& numbers, std::string& message,
                     const char* command, size_t most, size_t* listed = nullptr);

} // namespace skyvale
