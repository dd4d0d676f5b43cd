#include "frontend/safe_file.h"

#include "frontend/live_temporaries.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>

namespace {

// Never destroyed: an interrupt may come while the process is exiting.
LiveTemporaries& liveTemporaries = *new LiveTemporaries;

// Runs on a thread of its own, which the system starts for the console event.
BOOL WINAPI removeLiveTemporaries(DWORD)
{
    liveTemporaries.removeAllForGood([](const char* path) { DeleteFileA(path); });
    return FALSE; // and let the default handler end the process
}

int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

int produceInto(HANDLE file, const FileProducer& produce)
{
    int error = 0;
    const ByteSink sink = [&](const uint8_t* data, size_t n) {
        while (n > 0) {
            const DWORD chunk = n > 0x40000000 ? 0x40000000 : DWORD(n);
            DWORD written = 0;
            if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) {
                error = errnoOf(GetLastError());
                return false;
            }
            data += written;
            n -= written;
        }
        return true;
    };
    if (!produce(sink) && error == 0)
        error = EIO;
    return error;
}

} // namespace

int saveFile(const std::string& path, const FileProducer& produce)
{
    if (path.empty())
        return ENOENT;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return EISDIR;

    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".part-%lu-%lu-%d", GetCurrentProcessId(), GetTickCount(), attempt);
        temporary = path + suffix;
        DWORD createError = 0;
        liveTemporaries.create(temporary, [&] {
            file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
            createError = GetLastError();
            return file != INVALID_HANDLE_VALUE;
        });
        if (file == INVALID_HANDLE_VALUE && createError != ERROR_FILE_EXISTS)
            return errnoOf(createError);
    }
    if (file == INVALID_HANDLE_VALUE)
        return EEXIST;
    int error = produceInto(file, produce);
    if (!CloseHandle(file) && error == 0)
        error = errnoOf(GetLastError());
    liveTemporaries.finish(temporary, [&] {
        if (error == 0 &&
            !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            error = errnoOf(GetLastError());
        if (error != 0)
            DeleteFileA(temporary.c_str());
    });
    return error;
}

void protectSavesFromSignals() { SetConsoleCtrlHandler(removeLiveTemporaries, TRUE); }

// Windows has no SIGPIPE: a closed pipe is a write error.
void endAsBrokenPipe() {}
