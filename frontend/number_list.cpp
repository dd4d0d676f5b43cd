/*
 * Turns command-line text into image numbers, or into a message saying what is wrong with it.
 * parseNumberList cuts the text at its commas and hands each item to parseNumberSpan, which reads
 * one number or the two ends of a range; the list then expands that span. An empty message means
 * success, and the first problem ends the reading.
 */
#include "frontend/number_list.h"

#include "frontend/command_text.h"

namespace skyvale {

std::string parseNumberSpan(const std::string& text, const std::string& command, bool rangeAllowed, int32_t& first,
                            int32_t& last)
{
    // Lists are read item by item (parseNumberList): a comma here is a list where the
    // command takes none.
    if (text.find(',') != std::string::npos)
        return rangeAllowed ? command + " takes one image number or a range A-B, not a list: '" + printable(text) + "'"
                            : command + " takes one image number, not a list: '" + printable(text) + "'";
    std::string problem;
    const size_t dash = text.find('-');
    // A leading dash is a negative number: outside the range.
    if (dash == std::string::npos || dash == 0) {
        const auto n = readNumberArgument(text, problem);
        if (!n)
            return problem;
        first = last = *n;
        return "";
    }
    if (!rangeAllowed)
        return command + " takes one image number, not a range: '" + printable(text) + "'";
    // Catches "5--3" here, before its second half could be read as a negative number.
    if (text.find('-', dash + 1) != std::string::npos)
        return "a range is two numbers with one dash, A-B: '" + printable(text) + "'";
    if (dash + 1 == text.size())
        return "a range A-B needs a number after the dash: '" + printable(text) + "'";
    const auto a = readNumberArgument(text.substr(0, dash), problem);
    if (!a)
        return problem;
    const auto b = readNumberArgument(text.substr(dash + 1), problem);
    if (!b)
        return problem;
    if (*a > *b)
        return "a range A-B needs A <= B: '" + printable(text) + "'";
    // Set only after both ends are read and in order, so a failure leaves the caller's values
    // alone.
    first = *a;
    last = *b;
    return "";
}

bool parseNumberList(const std::string& text, std::vector<int32_t>& numbers, std::string& message,
                     const char* command, size_t most, size_t* listed)
{
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // An empty text ends up here too, as does a comma at either end: "7," leaves an empty last
        // item.
        if (item.empty()) {
            message = "a list is numbers and ranges A-B separated by commas: '" + printable(text) + "'";
            return false;
        }
        int32_t first = 0, last = 0;
        message = parseNumberSpan(item, command, true, first, last);
        if (!message.empty())
            return false;
        // Both ends count: 100-120 is 21 numbers.
        const size_t span = size_t(last - first + 1);
        if (listed) {
            *listed += span;
            // With most 5 and three numbers held, 10-14 adds 5 to *listed but keeps only 10 and
            // 11.
            for (int32_t n = first; n <= last && numbers.size() < most; ++n)
                numbers.push_back(n);
        } else {
            // Checked before appending: a span that does not fit adds nothing, though numbers from
            // earlier items stay.
            if (numbers.size() + span > most) {
                message = std::string("a ") + command + " takes at most " + std::to_string(most) + " pictures";
                return false;
            }
            for (int32_t n = first; n <= last; ++n)
                numbers.push_back(n);
        }
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

} // namespace skyvale
