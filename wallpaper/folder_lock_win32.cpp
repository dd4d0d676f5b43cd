#include "wallpaper/folder_lock.h"

#include <windows.h>

#include "frontend/safe_file.h"

namespace skyvale {

// A file of the folder's, opened for us alone: another run's open fails until ours is
// closed, and the file goes when it is (however the process ends).
bool FolderLock::take(const std::string& folder, const std::function<void()>& waiting, std::string& error)
{
    release();
    const std::wstring path = widePath(folder + "\\skyvale.lock");
    bool said = false;
    int denied = 0;
    for (;;) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            return true;
        }
        const DWORD why = GetLastError();
        // Held by another run, or just closed by it and not yet deleted (briefly: a
        // folder we may not write stays denied).
        if (why != ERROR_SHARING_VIOLATION && (why != ERROR_ACCESS_DENIED || ++denied > 40)) {
            error = "cannot lock folder '" + folder + "' (error " + std::to_string(why) + ")";
            return false;
        }
        if (!said)
            waiting();
        said = true;
        Sleep(50);
    }
}

void FolderLock::release()
{
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

} // namespace skyvale
