#pragma once
// The temporaries of the saves in progress, so that an interrupt can remove them.
// A temporary is created and listed, and renamed or removed and delisted, under one
// lock. The interrupt takes that lock, removes what is listed and keeps the lock until
// the process ends, so no save creates or renames a temporary behind its back. It must
// therefore run on a thread of its own, never inside a signal handler.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace skyvale {

class LiveTemporaries {
public:
    // Lists path and runs create(), which makes the file; true when it did. A path
    // whose creation failed is not listed.
    template <typename Create>
    bool create(const std::string& path, Create create)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        paths_.push_back(path);
        if (create())
            return true;
        paths_.pop_back();
        return false;
    }
    // Runs finish(), which renames or removes the file, and delists path.
    template <typename Finish>
    void finish(const std::string& path, Finish finish)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        finish();
        const auto listed = std::find(paths_.begin(), paths_.end(), path);
        if (listed != paths_.end())
            paths_.erase(listed);
    }
    // Calls remove(path) for every listed path and holds the lock for good: for the
    // interrupt that ends the process.
    template <typename Remove>
    void removeAllForGood(Remove remove)
    {
        lock_.lock();
        for (const std::string& path : paths_)
            remove(path.c_str());
    }

private:
    std::mutex lock_;
    std::vector<std::string> paths_;
};

} // namespace skyvale
