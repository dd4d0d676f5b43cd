/*
 * Saves a file on Windows by writing a temporary beside the target and moving it over the target
 * once complete. saveFile first turns away folders and read-only targets, then creates the
 * temporary, lets produceInto fill it from the caller's producer, closes it and moves it. Creation
 * and the final move or delete both run through liveTemporaries, the object the console handler
 * empties when the process is being ended, so that handler has to be installed before the first
 * save. Win32 error codes leave here as errno values.
 */
#include "frontend/safe_file.h"

#include "frontend/live_temporaries.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>

namespace skyvale {

namespace {

// Never destroyed: an interrupt may come while the process is exiting.
LiveTemporaries& liveTemporaries = *new LiveTemporaries;

// Runs on a thread of its own, which the system starts for the console event.
BOOL WINAPI removeLiveTemporaries(DWORD)
{
    liveTemporaries.removeAllForGood([](const char* path) { DeleteFileW(widePath(path).c_str()); });
    return FALSE; // and let the default handler end the process
}

// A code without a case of its own becomes EIO, even a zero one, so a failure never reads as 0,
// the value for success.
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
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EIO;
    }
}

int produceInto(HANDLE file, const FileProducer& produce)
{
    int error = 0;
    const ByteSink sink = [&](const uint8_t* data, size_t n) {
        while (n > 0) {
            // WriteFile takes a 32-bit count, so big blocks go in pieces of at most 1 GiB: 2.5 GiB
            // needs at least three writes.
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
    // A producer that gives up by itself leaves no Win32 code to translate; an error noted by the
    // sink is kept.
    if (!produce(sink) && error == 0)
        error = EIO;
    return error;
}

} // namespace

std::wstring widePath(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    // This first call only measures. The length is passed explicitly, so n counts no terminating
    // NUL.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

std::string utf8Text(const wchar_t* wide)
{
    // With -1 the count includes the terminating NUL: 1 means empty text and 0 a failure, and both
    // give an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string text(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
    text.pop_back(); // the terminating NUL
    return text;
}

int saveFile(const std::string& path, const FileProducer& produce)
{
    if (path.empty())
        return ENOENT;
    const std::wstring target = widePath(path);
    if (target.empty())
        return ENOENT; // not UTF-8
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return EISDIR;
    // A read-only file is kept: replacing it would drop its protection.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        return EACCES;

    std::string temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        char suffix[48];
        // The attempt number changes the name even when the tick count has not moved, so a retry
        // after a clash tries another one.
        std::snprintf(suffix, sizeof suffix, ".part-%lu-%lu-%d", GetCurrentProcessId(), GetTickCount(), attempt);
        temporary = path + suffix;
        DWORD createError = 0;
        liveTemporaries.create(temporary, [&] {
            file = CreateFileW(widePath(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            createError = GetLastError();
            return file != INVALID_HANDLE_VALUE;
        });
        if (file == INVALID_HANDLE_VALUE && createError != ERROR_FILE_EXISTS)
            return errnoOf(createError);
    }
    if (file == INVALID_HANDLE_VALUE)
        return EEXIST;
    int error = produceInto(file, produce);
    // The handle shares nothing, so it must be closed before the move below can succeed. A failed
    // close fails the save too.
    if (!CloseHandle(file) && error == 0)
        error = errnoOf(GetLastError());
    liveTemporaries.finish(temporary, [&] {
        if (error == 0 && !MoveFileExW(widePath(temporary).c_str(), target.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            error = errnoOf(GetLastError());
        if (error != 0)
            DeleteFileW(widePath(temporary).c_str());
    });
    return error;
}

void protectSavesFromSignals() { SetConsoleCtrlHandler(removeLiveTemporaries, TRUE); }

// Windows has no SIGPIPE: a closed pipe is a write error.
void endAsBrokenPipe() {}

} // namespace skyvale
