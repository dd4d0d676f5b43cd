/*
 * Turns a screen saver's command line into a SaverCommand holding a mode, a window number and a
 * dialog owner. The parser skips the program name, reads one switch letter in either case and, for
 * some letters, a decimal window number after it.
 */
#include "shell/logic/saver_command.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char* skipProgramName(const char* p)
{
    while (isBlank(*p))
        ++p;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"')
            ++p;
        if (*p == '"')
            ++p;
    }
    while (*p && !isBlank(*p))
        ++p;
    return p;
}

// A decimal number; 0 and no advance when there are no digits.
uint64_t readDecimal(const char*& p, bool& found)
{
    uint64_t value = 0;
    found = false;
    while (*p >= '0' && *p <= '9') {
        found = true;
        // A digit that could overflow the value is dropped but still passed over, so p ends after
        // the whole number.
        if (value <= (UINT64_MAX - 9) / 10)
            value = value * 10 + uint64_t(*p - '0');
        ++p;
    }
    return value;
}

} // namespace

SaverCommand parseSaverCommand(const char* commandLine)
{
    SaverCommand command;
    if (!commandLine)
        return command;
    const char* p = skipProgramName(commandLine);
    while (isBlank(*p) || *p == '/' || *p == '-')
        ++p;
    char letter = *p;
    if (letter >= 'A' && letter <= 'Z')
        letter = char(letter - 'A' + 'a');
    // At the end of the text p stays on the terminator, so the reads below stop there.
    if (letter)
        ++p;
    bool found = false;
    switch (letter) {
    case 's':
        command.mode = SaverMode::fullScreen;
        break;
    case 'c':
        // Only a colon may come before the number here: "/c:123" gives window 123 and a given
        // owner, while "/c 123" finds no digits and takes the foreground.
        if (*p == ':')
            ++p;
        command.window = readDecimal(p, found);
        command.owner = found ? DialogOwner::given : DialogOwner::foreground;
        break;
    case 'p':
    case 'l':
    case 'a':
        while (isBlank(*p) || *p == ':')
            ++p;
        command.window = readDecimal(p, found);
        command.mode = letter == 'a' ? SaverMode::changePassword : SaverMode::preview;
        break;
    default:
        // No argument, or a letter the saver does not know: the settings dialog.
        break;
    }
    return command;
}

bool commandLineHasSlashS(const char* commandLine)
{
    if (!commandLine)
        return false;
    for (const char* p = commandLine; *p; ++p)
        if (*p == '/' && (p[1] == 's' || p[1] == 'S'))
            return true;
    return false;
}
