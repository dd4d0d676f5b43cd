#pragma once
// Where a saver's numbers come from: the clock, as always, or a list played in turn or
// shuffled, perhaps after the picture of the day. The core draws one number a monitor; the
// render thread alone draws, so a playlist needs no lock.
//
//     Playlist clock;                                  // numbers from the clock
//     Playlist list({100, 200}, false, std::nullopt, seed);
//     int32_t n = list.next(ticks, onShow, firstFirm); // 100, then 200, 100, ...
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace skyvale {

class Playlist {
public:
    // A number from the clock at each draw (the rule of image number -1), stepped past the
    // numbers to avoid.
    Playlist() = default;
    // `numbers` in turn, again and again; empty: every picture in number order. With
    // shuffle, a new random order each pass, from `seed`. With `first`, that picture comes
    // first; in turn, the numbers after its place in the list follow it (from the list's
    // start when it holds none).
    Playlist(std::vector<int32_t> numbers, bool shuffle, std::optional<int32_t> first, uint64_t seed);

    // The next number. It is not in `avoid` while the list has one that is not; failing
    // that, not in avoid's entries from `firstFirm` on (those that stay on show while this
    // one is shown: the monitors not repainted, and this round's numbers), while it has one.
    // The entries before firstFirm are numbers that leave the screen as this one comes.
    int32_t next(uint32_t ticks, const std::vector<int32_t>& avoid, size_t firstFirm);

    // Whether the numbers come from the clock.
    bool fromClock() const { return list_.empty(); }

private:
    void newPass();
    // The first place from pos_ on whose number is not in avoid[from..], or nothing.
    std::optional<size_t> findFree(const std::vector<int32_t>& avoid, size_t from) const;

    std::vector<int32_t> list_;  // as given; empty: from the clock
    std::vector<int32_t> order_; // this pass (list_, or a shuffle of it)
    size_t pos_ = 0;             // the next place in order_
    bool shuffle_ = false;
    std::optional<int32_t> first_; // still to come before the list
    std::mt19937_64 random_;
};

} // namespace skyvale
