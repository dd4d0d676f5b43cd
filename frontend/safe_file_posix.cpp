#include "frontend/safe_file.h"

#include "frontend/live_temporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <random>

namespace {

LiveTemporaries liveTemporaries;

void removeLiveTemporaries(int signal)
{
    liveTemporaries.removeAll([](const char* path) { unlink(path); });
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool writeAll(int fd, const uint8_t* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Produces into fd; 0 or an errno value.
int produceInto(int fd, const FileProducer& produce)
{
    int error = 0;
    const ByteSink sink = [&](const uint8_t* data, size_t n) {
        if (writeAll(fd, data, n))
            return true;
        error = errno ? errno : EIO;
        return false;
    };
    errno = 0;
    if (!produce(sink) && error == 0)
        error = errno ? errno : EIO;
    return error;
}

// The file a chain of symbolic links ends at (the path itself when it is no link).
std::string resolveLinks(std::string path, int& error)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) {
            error = errno;
            return path;
        }
        target[n] = '\0';
        if (target[0] == '/') {
            path = target;
        } else {
            const size_t slash = path.rfind('/');
            path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
    }
    error = ELOOP;
    return path;
}

std::string uniqueSuffix()
{
    static thread_local std::mt19937_64 random{std::random_device{}() ^ (uint64_t(getpid()) << 32)};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s = ".part-";
    for (int i = 0; i < 10; ++i)
        s += digits[random() % 36];
    return s;
}

} // namespace

int saveFile(const std::string& requested, const FileProducer& produce)
{
    if (requested.empty())
        return ENOENT;
    int error = 0;
    const std::string path = resolveLinks(requested, error);
    if (error)
        return error;

    struct stat existing{};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return errno;
        error = produceInto(fd, produce);
        if (close(fd) != 0 && error == 0)
            error = errno;
        return error;
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path + uniqueSuffix();
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    const int slot = liveTemporaries.publish(temporary);
    if (exists && fchmod(fd, existing.st_mode & 07777) != 0)
        error = errno;
    if (error == 0)
        error = produceInto(fd, produce);
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        unlink(temporary.c_str());
    liveTemporaries.retire(slot);
    return error;
}

void protectSavesFromSignals()
{
    std::signal(SIGXFSZ, SIG_IGN);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous{};
        if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue; // ignored by whoever started us (nohup): keep it so
        struct sigaction action{};
        action.sa_handler = removeLiveTemporaries;
        sigemptyset(&action.sa_mask);
        sigaction(s, &action, nullptr);
    }
}
