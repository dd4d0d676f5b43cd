#pragma once
// One run at a time in a wallpaper folder: a run holds the folder's lock from choosing
// its files' generation until it has removed the earlier files, so that two runs never
// take the same generation or remove the files the other has just put on show.
#include <functional>
#include <string>

namespace skyvale {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of folder (which exists), waiting while another run holds it;
    // waiting is called once first when it does. False with a message when the
    // folder cannot be locked.
    bool take(const std::string& folder, const std::function<void()>& waiting, std::string& error);
    void release();

private:
#ifdef _WIN32
    void* handle_ = nullptr; // the lock file, open for us alone and deleted when closed
#else
    int fd_ = -1; // the folder itself, flock()ed
#endif
};

} // namespace skyvale
