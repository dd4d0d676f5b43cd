#include "cli/batch.h"

#include "cli/address_space.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace skyvale {

namespace {

class Progress {
public:
    // An empty label shows nothing.
    Progress(std::string label, int32_t total)
        : label_(std::move(label)), total_(total), terminal_(isatty(fileno(stderr)) == 1), on_(!label_.empty())
    {
    }
    void update(int32_t done)
    {
        if (!on_)
            return;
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
        } else {
            // Plain lines at every tenth of the way.
            const int tenth = int(int64_t(done) * 10 / total_);
            if (tenth == lastFilled_)
                return;
            lastFilled_ = tenth;
            std::fprintf(stderr, "%s: %d/%d pictures\n", label_.c_str(), done, total_);
        }
        // Nobody reads the progress any more (a closed pipe, a full disk): it stops, the work goes on.
        if (std::fflush(stderr) != 0 || std::ferror(stderr)) {
            on_ = false;
            std::clearerr(stderr);
        }
    }

private:
    std::string label_;
    int32_t total_;
    bool terminal_;
    bool on_;
    int lastFilled_ = 0;
    int32_t lastDone_ = 0;
};

// What the workers and the collecting thread share.
struct Shared {
    const BatchWork* work = nullptr;
    int32_t total = 0;
    std::atomic<int32_t> nextIndex{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<BatchResult> results; // guarded by mutex, as are the three below
    std::vector<bool> ready;
    int32_t received = 0;
    int running = 0;
    int32_t workerError = 0; // why a worker gave up
    // Pictures that ran out of memory while other workers ran: made again by a worker
    // that stays, with the memory of the one that gave them up (guarded by mutex).
    std::vector<int32_t> retry;
    // Workers take their scenes one after another, so that under a memory limit the
    // first gets what it needs and the others see that someone is at work.
    std::mutex equipping;
    int equipped = 0; // workers with a scene (guarded by mutex)
};

// The next pictures for a worker: indices first..first+count-1 of the work, or a
// picture given up by another worker (count 1); count 0 when there is nothing left, in
// which case the worker has been counted out. Picks and leaving happen under the lock,
// so that no picture handed back is left with nobody to make it.
struct Turn {
    int32_t first;
    int32_t count;
};

Turn nextTurn(Shared& shared, int32_t perTurn)
{
    {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        if (!shared.retry.empty()) {
            const int32_t index = shared.retry.back();
            shared.retry.pop_back();
            return {index, 1};
        }
    }
    const int32_t index = shared.stop.load(std::memory_order_relaxed)
                              ? shared.total
                              : shared.nextIndex.fetch_add(perTurn, std::memory_order_relaxed);
    if (index < shared.total)
        return {index, std::min(perTurn, shared.total - index)};
    const std::lock_guard<std::mutex> lock(shared.mutex);
    if (!shared.retry.empty() && !shared.stop.load(std::memory_order_relaxed)) {
        const int32_t again = shared.retry.back();
        shared.retry.pop_back();
        return {again, 1};
    }
    --shared.running;
    shared.arrived.notify_all();
    return {0, 0};
}

// Pictures a worker makes before digesting them together (pictureDigests overlaps
// the digests of four).
constexpr int32_t picturesPerTurn = 4;
constexpr int64_t largestGroupedImage = 1920 * 1080 * 3;

void workerMain(Shared& shared, const PictureJob& job)
{
    // One scene for each picture of a turn; fewer when memory is short, but at least
    // one. Large pictures take one a turn: four 4K scenes a worker would be 100 MB.
    const int64_t imageBytes = int64_t(shared.work->width) * shared.work->height * 3;
    const int32_t wanted = imageBytes <= largestGroupedImage ? picturesPerTurn : 1;
    std::vector<SceneHandle> scenes;
    {
        const std::lock_guard<std::mutex> one(shared.equipping);
        for (int32_t k = 0; k < wanted; ++k) {
            SceneHandle scene = newScene(shared.work->width, shared.work->height);
            if (!scene)
                break;
            scenes.push_back(std::move(scene));
        }
        const std::lock_guard<std::mutex> lock(shared.mutex);
        if (scenes.empty()) {
            // Fewer workers, not a failure, while another has what it needs.
            if (shared.equipped == 0)
                shared.workerError = ENOMEM;
            --shared.running;
            shared.arrived.notify_all();
            return;
        }
        ++shared.equipped;
    }
    const int32_t perTurn = int32_t(scenes.size());
    const DibImage* images[picturesPerTurn];
    uint64_t digests[picturesPerTurn];
    BatchResult results[picturesPerTurn];
    bool handBack[picturesPerTurn] = {};
    for (;;) {
        const Turn turn = nextTurn(shared, perTurn);
        if (turn.count == 0)
            return;
        const int32_t index = turn.first;
        const int32_t count = turn.count;
        bool leaving = false;
        for (int32_t k = 0; k < count; ++k) {
            Scene& scene = *scenes[size_t(k)];
            int32_t number = shared.work->numbers[size_t(index + k)];
            RenderOptions options;
            options.rendering = shared.work->rendering;
            generateScene(scene, number, options);
            handBack[k] = false;
            if (skippedSteps(scene) > 0) {
                // Memory ran short: with other workers about, this one makes way for
                // them and hands the picture back; alone, it tries once more.
                std::unique_lock<std::mutex> lock(shared.mutex);
                if (shared.running > 1) {
                    handBack[k] = true;
                    leaving = true;
                } else {
                    lock.unlock();
                    number = shared.work->numbers[size_t(index + k)];
                    generateScene(scene, number, options);
                }
            }
            const bool incomplete = skippedSteps(scene) > 0;
            int32_t status = 0;
            if (!incomplete) {
                try {
                    status = job(scene, number, size_t(index + k));
                } catch (const std::bad_alloc&) {
                    status = ENOMEM;
                }
            }
            results[k] = BatchResult{number, incomplete, status, 0};
            images[k] = &sceneImage(scene);
        }
        pictureDigests(images, size_t(count), digests);
        const std::lock_guard<std::mutex> lock(shared.mutex);
        for (int32_t k = 0; k < count; ++k) {
            if (handBack[k]) {
                shared.retry.push_back(index + k);
                continue;
            }
            results[k].digest = digests[k];
            shared.results[size_t(index + k)] = results[k];
            shared.ready[size_t(index + k)] = true;
            ++shared.received;
        }
        // The others may have finished meanwhile: then this one stays for what it handed back.
        if (leaving && shared.running > 1) {
            --shared.running;
            --shared.equipped;
            shared.arrived.notify_all();
            return; // its scenes go with it
        }
        shared.arrived.notify_all();
    }
}

} // namespace

int processorCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

std::vector<int32_t> numberRange(int32_t first, int32_t last)
{
    std::vector<int32_t> numbers;
    for (int32_t n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

BatchOutcome runBatch(const BatchWork& work, int jobs, const std::string& label, const PictureJob& job,
                      const ResultSink& sink)
{
    Shared shared;
    shared.work = &work;
    shared.total = int32_t(work.numbers.size());
    if (shared.total == 0)
        return {true, 0};
    shared.results.resize(size_t(shared.total));
    shared.ready.assign(size_t(shared.total), false);
    if (jobs < 1)
        jobs = 1;
    if (jobs > shared.total)
        jobs = shared.total;

    std::vector<std::thread> workers;
    // However this returns (a sink may throw), the workers stop and are joined.
    struct JoinWorkers {
        Shared& shared;
        std::vector<std::thread>& workers;
        void join()
        {
            shared.stop = true;
            for (std::thread& t : workers)
                if (t.joinable())
                    t.join();
        }
        ~JoinWorkers() { join(); }
    } joinWorkers{shared, workers};
    int32_t startError = 0;
    workers.reserve(size_t(jobs));
    auto startWorker = [&] {
        try {
            {
                const std::lock_guard<std::mutex> lock(shared.mutex);
                ++shared.running;
            }
            workers.emplace_back(workerMain, std::ref(shared), std::cref(job));
            return true;
        } catch (const std::system_error& e) {
            const std::lock_guard<std::mutex> lock(shared.mutex);
            --shared.running;
            startError = e.code().value() ? e.code().value() : EAGAIN;
            return false;
        }
    };
    // Under an address-space limit every thread's stack and every worker's memory count,
    // and memory a worker gave back stays mapped for the process: workers started all
    // at once can leave none of them the room one alone has. So one starts, and each
    // further one only after pictures have come, while what each worker has taken at
    // most fits again, half as much again to spare, in what the limit leaves.
    const std::optional<AddressSpace> before = addressSpace();
    bool growing = before.has_value() && jobs > 1;
    for (int k = 0; k < (growing ? 1 : jobs); ++k)
        if (!startWorker())
            break;
    int32_t receivedWhenGrown = 0;
    auto grow = [&](std::unique_lock<std::mutex>& lock) {
        receivedWhenGrown = shared.received;
        lock.unlock();
        const std::optional<AddressSpace> now = addressSpace();
        const int64_t each = now ? (now->peak - before->used) / int64_t(workers.size()) : 0;
        growing = each > 0 && now->limit - now->peak > each + each / 2 && startWorker() &&
                  int(workers.size()) < jobs;
        lock.lock();
    };

    Progress progress(label, shared.total);
    int32_t next = 0;
    bool sinkStopped = false;
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        while (next < shared.total && !sinkStopped) {
            shared.arrived.wait(lock, [&] {
                return shared.ready[size_t(next)] || shared.running == 0 ||
                       (growing && shared.received > receivedWhenGrown);
            });
            if (growing && shared.received > receivedWhenGrown && shared.running > 0)
                grow(lock);
            if (!shared.ready[size_t(next)] && shared.running > 0)
                continue;
            if (!shared.ready[size_t(next)])
                break; // every worker has gone and this picture was never made
            while (next < shared.total && shared.ready[size_t(next)] && !sinkStopped) {
                const BatchResult r = shared.results[size_t(next)];
                ++next;
                lock.unlock();
                sinkStopped = !sink(r);
                lock.lock();
            }
            const int32_t received = shared.received;
            lock.unlock();
            progress.update(received);
            lock.lock();
        }
    }
    joinWorkers.join();
    if (next == shared.total)
        return {true, 0};
    if (sinkStopped)
        return {false, 0};
    const int32_t error = shared.workerError ? shared.workerError : startError ? startError : EAGAIN;
    return {false, error};
}

} // namespace skyvale
