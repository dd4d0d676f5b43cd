#pragma once
// The temporaries of the saves in progress, so that an interrupt can remove them.
// Safe to read from a signal handler: a slot is taken (1), filled, then published
// (2), and only published paths are read.
#include <atomic>
#include <cstring>
#include <string>

class LiveTemporaries {
public:
    // The slot that now holds path, or -1 (too many at once, or too long): that save
    // is then not cleaned up on an interrupt.
    int publish(const std::string& path)
    {
        if (path.size() >= sizeof slots_[0].path)
            return -1;
        for (int i = 0; i < slotCount; ++i) {
            int expected = 0;
            if (slots_[i].state.compare_exchange_strong(expected, 1)) {
                std::memcpy(slots_[i].path, path.c_str(), path.size() + 1);
                slots_[i].state.store(2);
                return i;
            }
        }
        return -1;
    }
    void retire(int slot)
    {
        if (slot >= 0)
            slots_[slot].state.store(0);
    }
    // Calls remove(path) for every published path.
    template <typename Remove>
    void removeAll(Remove remove)
    {
        for (Slot& s : slots_)
            if (s.state.load() == 2)
                remove(s.path);
    }

private:
    static constexpr int slotCount = 256;
    struct Slot {
        std::atomic<int> state{0};
        char path[4096];
    };
    Slot slots_[slotCount];
};
