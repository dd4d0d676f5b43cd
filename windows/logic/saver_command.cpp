#include "windows/logic/saver_command.h"

namespace skyvale {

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

// A decimal window handle, exact over the whole 64-bit range; 0 and not found when
// there are no digits or the number does not fit (no such window can exist).
uint64_t readDecimal(const char*& p, bool& found)
{
    uint64_t value = 0;
    bool fits = true;
    found = false;
    while (*p >= '0' && *p <= '9') {
        found = true;
        const uint64_t digit = uint64_t(*p - '0');
        if (value > (UINT64_MAX - digit) / 10)
            fits = false;
        else
            value = value * 10 + digit;
        ++p;
    }
    if (!fits) {
        found = false;
        value = 0;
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
    if (letter)
        ++p;
    bool found = false;
    switch (letter) {
    case 's':
        command.mode = SaverMode::fullScreen;
        break;
    case 'c':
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

} // namespace skyvale
