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
#include <vector>

namespace skyvale {

namespace {

// Never destroyed: an interrupt may come while the process is exiting.
LiveTemporaries& liveTemporaries = *new LiveTemporaries;

// Whether a closed pipe ends the process, as it did before we took SIGPIPE over.
bool brokenPipeWasFatal = false;

// Removes the live temporaries, then dies of the signal (from the thread that calls it).
[[noreturn]] void dieOf(int signal)
{
    liveTemporaries.removeAllForGood([](const char* path) { unlink(path); });
    std::signal(signal, SIG_DFL);
    sigset_t just{};
    sigemptyset(&just);
    sigaddset(&just, signal);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    std::raise(signal);
    _exit(128 + signal); // not reached: the signal's default ends the process
}

// Waits for one of the signals, then dies of it.
void removeLiveTemporariesOnSignal(sigset_t signals)
{
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
    dieOf(signal);
}

// The signals whose default ends the process and that come from outside it. The
// faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) stay as they are: they say the process
// itself is broken, and the sanitizers report them.
std::vector<int> endingSignals()
{
    std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                SIGPROF, SIGIO,   SIGXCPU, SIGTRAP, SIGSYS,  SIGABRT, SIGPIPE};
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        signals.push_back(s);
#endif
    return signals;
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

// The kernel's rule for links in sticky world-writable folders (/tmp), which our own
// readlink() would go round: such a link is followed only when it is the caller's or the
// folder's owner's, never one another user planted there to aim a write elsewhere.
bool mayFollow(const std::string& link, const struct stat& st)
{
    const size_t slash = link.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
    struct stat in{};
    if (stat(folder.c_str(), &in) != 0)
        return false;
    const bool shared = (in.st_mode & S_ISVTX) && (in.st_mode & S_IWOTH);
    return !shared || st.st_uid == geteuid() || st.st_uid == in.st_uid;
}

// The file a chain of symbolic links ends at (the path itself when it is no link).
std::string resolveLinks(std::string path, int& error)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        if (!mayFollow(path, st)) {
            error = EACCES;
            return path;
        }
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

std::string randomLetters(size_t n)
{
    static thread_local std::mt19937_64 random{std::random_device{}() ^ (uint64_t(getpid()) << 32)};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += digits[random() % 36];
    return s;
}

// A name for the temporary of `path`, beside it: the target's name with a unique suffix,
// or, where that would be longer than the file system takes (a name near NAME_MAX, a
// path near PATH_MAX), a name no longer than the target's own.
std::string temporaryFor(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string head = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t longestName = nameMax > 0 ? size_t(nameMax) : 255;
    const size_t suffix = 16; // ".part-" and ten letters
    if (name.size() + suffix <= longestName && path.size() + suffix < PATH_MAX)
        return path + ".part-" + randomLetters(10);
    if (name.size() > suffix)
        return head + name.substr(0, name.size() - suffix) + ".part-" + randomLetters(10);
    return head + "." + randomLetters(name.size() > 1 ? name.size() - 1 : 1);
}

// A file the user may not write, or marked read-only (no write permission for anyone),
// is kept: replacing it by a rename would go round its protection.
bool protectedFile(const std::string& path, const struct stat& st)
{
    return (st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
}

// Writes into an existing file in place: a device, a pipe, standard output.
int writeInPlace(const std::string& path, int flags, const FileProducer& produce)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | flags);
    if (fd < 0)
        return errno;
    int error = produceInto(fd, produce);
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace

int saveFile(const std::string& requested, const FileProducer& produce)
{
    if (requested.empty())
        return ENOENT;
    // Whichever way the target is written below, a link planted for it is not followed.
    struct stat link{};
    if (lstat(requested.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !mayFollow(requested, link))
        return EACCES;
    // What the path names in the end (through every link): a device or a pipe
    // (/dev/stdout, a FIFO) is written in place, since a rename would replace the node.
    struct stat named{};
    const bool namesSomething = stat(requested.c_str(), &named) == 0;
    if (namesSomething && !S_ISREG(named.st_mode))
        return S_ISDIR(named.st_mode) ? EISDIR : writeInPlace(requested, 0, produce);
    int error = 0;
    const std::string path = resolveLinks(requested, error);
    if (error)
        return error;

    struct stat existing{};
    const bool exists = stat(path.c_str(), &existing) == 0;
    const bool systemNode = requested.rfind("/dev/", 0) == 0 || requested.rfind("/proc/", 0) == 0;
    if (namesSomething && (!exists || systemNode)) {
        // A link that names an open file rather than a path (/dev/stdout to a file,
        // /proc/self/fd/N): the file that is open there is written.
        if (protectedFile(requested, named))
            return EACCES;
        return writeInPlace(requested, O_TRUNC, produce);
    }
    if (exists && protectedFile(path, existing))
        return EACCES;

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryFor(path);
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
    // SIGPIPE is blocked with the others below. Sent from outside, it ends the process
    // as they do; raised by a write to a closed pipe, it is the writing thread's own and
    // stays pending there, and the write fails with EPIPE: a vanished reader of the
    // progress lines does not end the work, and endAsBrokenPipe keeps the status.
    struct sigaction pipe{};
    brokenPipeWasFatal = sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler != SIG_IGN;
    // The signals are blocked in every thread (threads started later inherit the mask)
    // and taken by one thread of their own, which may take the temporaries' lock.
    sigset_t signals{};
    sigemptyset(&signals);
    for (int s : endingSignals()) {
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

void endAsBrokenPipe()
{
    if (brokenPipeWasFatal)
        dieOf(SIGPIPE);
}

} // namespace skyvale
