#include "wallpaper/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace skyvale {

// The folder itself is locked, not a file in it: nothing is left behind, and the lock
// goes with the process however it ends.
bool FolderLock::take(const std::string& folder, const std::function<void()>& waiting, std::string& error)
{
    release();
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int result = errno == EWOULDBLOCK ? 0 : -1;
        if (result == 0) {
            waiting();
            while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
        }
        if (result != 0) {
            error = "cannot lock folder '" + folder + "': " + std::strerror(errno);
            close(fd);
            return false;
        }
    }
    fd_ = fd;
    return true;
}

void FolderLock::release()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

} // namespace skyvale
