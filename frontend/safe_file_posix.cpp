#include "frontend/safe_file.h"

#include "frontend/live_temporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <random>
#include <system_error>
#include <thread>

namespace {

// Never destroyed: an interrupt may come while the process is exiting.
LiveTemporaries& liveTemporaries = *new LiveTemporaries;

// Waits for one of the signals, removes the live temporaries, then dies of it.
void removeLiveTemporariesOnSignal(sigset_t signals)
{
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
    liveTemporaries.removeAllForGood([](const char* path) { unlink(path); });
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    sigset_t just{};
    sigemptyset(&just);
    sigaddset(&just, signal);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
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
        int openError = 0;
        liveTemporaries.create(temporary, [&] {
            fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            openError = errno;
            return fd >= 0;
        });
        if (fd < 0 && openError != EEXIST)
            return openError;
    }
    if (fd < 0)
        return EEXIST;
    if (exists && fchmod(fd, existing.st_mode & 07777) != 0)
        error = errno;
    if (error == 0)
        error = produceInto(fd, produce);
    if (close(fd) != 0 && error == 0)
        error = errno;
    liveTemporaries.finish(temporary, [&] {
        if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
            error = errno;
        if (error != 0)
            unlink(temporary.c_str());
    });
    return error;
}

void protectSavesFromSignals()
{
    std::signal(SIGXFSZ, SIG_IGN);
    // The signals are blocked in every thread (threads started later inherit the mask)
    // and taken by one thread of their own, which may take the temporaries' lock.
    sigset_t signals{};
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous{};
        if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue; // ignored by whoever started us (nohup): keep it so
        sigaddset(&signals, s);
    }
    sigset_t before{};
    pthread_sigmask(SIG_BLOCK, &signals, &before);
    try {
        std::thread(removeLiveTemporariesOnSignal, signals).detach();
    } catch (const std::system_error&) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr); // no thread: the signals kill as they always did
    }
}
