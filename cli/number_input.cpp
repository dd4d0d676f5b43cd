/*
 * Gathers numbers from a stream that arrives in pieces. The read loop builds one word at a time
 * across buffer borders and hands it to parseNumberList, which gets the running list and count.
 * Failures leave early with a status and message.
 */
#include "cli/number_input.h"

#include <cerrno>
#include <cstring>

#include "cli/command_line.h"
#include "frontend/number_list.h"

namespace skyvale {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

NumberInput readNumberInput(const InputReader& read, std::vector<int32_t> numbers, size_t most)
{
    NumberInput in;
    in.numbers = std::move(numbers);
    // Numbers handed in count as listed too, so the count starts level with the list.
    in.listed = in.numbers.size();
    std::string word;
    // A word is parsed when the white space after it (or the end) arrives, so that a
    // list split across reads is read whole.
    auto finishWord = [&] {
        if (word.empty())
            return true;
        std::string message;
        if (!parseNumberList(word, in.numbers, message, "sheet", most, &in.listed)) {
            in.status = 2;
            in.message = "standard input: " + message;
            return false;
        }
        word.clear();
        return true;
    };
    char buffer[65536];
    for (;;) {
        const long n = read(buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read: nothing is lost, so it is tried again.
            if (errno == EINTR)
                continue;
            in.status = 1;
            in.message = std::string("cannot read standard input: ") + std::strerror(errno);
            return in;
        }
        if (n == 0)
            break;
        for (long i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\0') {
                in.status = 2;
                in.message = "standard input: a NUL byte is no part of a list of numbers";
                return in;
            }
            if (!isSpace(c)) {
                word += c;
            } else if (!finishWord()) {
                return in;
            }
        }
    }
    // The last word may have no white space after it. Its outcome needs no test, since finishWord
    // has already stored status and message.
    finishWord();
    return in;
}

} // namespace skyvale
