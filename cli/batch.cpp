#include "cli/batch.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/arguments.h"
#include "cli/image_digest.h"
#include "engine/scene_driver.h"

namespace {

constexpr int sceneColumns = 640;
constexpr int sceneRows = 480;

bool writeAll(int fd, const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

[[noreturn]] void workerMain(int fd, int32_t first, int32_t last, int32_t step, const PictureJob& job)
{
    if (initSceneBuffers(sceneColumns, sceneRows) != 0)
        _exit(3);
    for (int32_t n = first; n <= last; n += step) {
        int32_t number = n;
        generateScene(number);
        BatchResult r{n, job(n), imageDigest(sceneImage)};
        if (!writeAll(fd, &r, sizeof r))
            _exit(4);
    }
    close(fd);
    _exit(0);
}

class Progress {
public:
    Progress(std::string label, int32_t total)
        : label_(std::move(label)), total_(total), terminal_(isatty(STDERR_FILENO) == 1)
    {
    }
    void update(int32_t done)
    {
        if (terminal_) {
            const int width = 40;
            const int filled = int(int64_t(done) * width / total_);
            if (filled == lastFilled_ && done != total_ && done - lastDone_ < 256)
                return;
            lastFilled_ = filled;
            lastDone_ = done;
            std::fprintf(stderr, "\r%s [%s%s] %d/%d", label_.c_str(), std::string(size_t(filled), '#').c_str(),
                         std::string(size_t(width - filled), ' ').c_str(), done, total_);
            if (done == total_)
                std::fputc('\n', stderr);
            std::fflush(stderr);
        } else {
            // Plain lines at every tenth of the way.
            const int tenth = int(int64_t(done) * 10 / total_);
            if (tenth == lastFilled_)
                return;
            lastFilled_ = tenth;
            std::fprintf(stderr, "%s: %d/%d pictures\n", label_.c_str(), done, total_);
        }
    }

private:
    std::string label_;
    int32_t total_;
    bool terminal_;
    int lastFilled_ = 0;
    int32_t lastDone_ = 0;
};

} // namespace

bool parseImageRange(const std::string& text, int32_t& first, int32_t& last)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos || dash == 0)
        return false;
    auto a = parseImageNumber(text.substr(0, dash));
    auto b = parseImageNumber(text.substr(dash + 1));
    if (!a || !b || *a > *b)
        return false;
    first = *a;
    last = *b;
    return true;
}

bool runBatch(int32_t first, int32_t last, int jobs, const std::string& label, const PictureJob& job,
              const ResultSink& sink)
{
    const int32_t total = last - first + 1;
    if (jobs < 1)
        jobs = 1;
    if (jobs > total)
        jobs = total;
    std::fflush(stdout);
    std::fflush(stderr);

    struct Worker {
        pid_t pid;
        int fd;
        std::vector<char> pending;
    };
    std::vector<Worker> workers;
    for (int k = 0; k < jobs; ++k) {
        int fds[2];
        if (pipe(fds) != 0)
            break;
        pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            break;
        }
        if (pid == 0) {
            close(fds[0]);
            for (const Worker& w : workers)
                close(w.fd);
            workerMain(fds[1], first + k, last, jobs, job);
        }
        close(fds[1]);
        workers.push_back({pid, fds[0], {}});
    }
    bool ok = int(workers.size()) == jobs;

    std::vector<BatchResult> results(static_cast<size_t>(total));
    std::vector<bool> arrived(static_cast<size_t>(total), false);
    int32_t next = 0, received = 0;
    Progress progress(label, total);
    size_t open = workers.size();
    while (open > 0) {
        std::vector<pollfd> fds;
        std::vector<size_t> index;
        for (size_t i = 0; i < workers.size(); ++i)
            if (workers[i].fd >= 0) {
                fds.push_back({workers[i].fd, POLLIN, 0});
                index.push_back(i);
            }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        for (size_t j = 0; j < fds.size(); ++j) {
            if (!(fds[j].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Worker& w = workers[index[j]];
            char buffer[4096];
            ssize_t got = read(w.fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                close(w.fd);
                w.fd = -1;
                --open;
                continue;
            }
            w.pending.insert(w.pending.end(), buffer, buffer + got);
            size_t used = 0;
            while (w.pending.size() - used >= sizeof(BatchResult)) {
                BatchResult r;
                std::memcpy(&r, w.pending.data() + used, sizeof r);
                used += sizeof r;
                const int32_t at = r.imageNumber - first;
                if (at < 0 || at >= total || arrived[size_t(at)])
                    continue;
                results[size_t(at)] = r;
                arrived[size_t(at)] = true;
                ++received;
            }
            w.pending.erase(w.pending.begin(), w.pending.begin() + long(used));
        }
        while (next < total && arrived[size_t(next)])
            sink(results[size_t(next++)]);
        progress.update(received);
    }
    for (const Worker& w : workers) {
        int status = 0;
        while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ok = false;
    }
    return ok && next == total;
}
