#include "frontend/playlist.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "frontend/picture_number.h"
#include "skyvale/skyvale.h"

namespace skyvale {

Playlist::Playlist(std::vector<int32_t> numbers, bool shuffle, std::optional<int32_t> first, uint64_t seed)
    : list_(std::move(numbers)), shuffle_(shuffle), first_(first), random_(seed)
{
    if (list_.empty()) {
        list_.resize(size_t(largestImageNumber) + 1);
        std::iota(list_.begin(), list_.end(), 0);
    }
    newPass();
    if (first_ && !shuffle_) {
        const auto at = std::find(list_.begin(), list_.end(), *first_);
        pos_ = at == list_.end() ? 0 : size_t(at - list_.begin()) + 1;
    }
}

void Playlist::newPass()
{
    order_ = list_;
    if (shuffle_)
        std::shuffle(order_.begin(), order_.end(), random_);
    pos_ = 0;
}

std::optional<size_t> Playlist::findFree(const std::vector<int32_t>& avoid, size_t from) const
{
    const auto firm = avoid.begin() + std::ptrdiff_t(std::min(from, avoid.size()));
    for (size_t i = pos_; i < order_.size(); ++i)
        if (std::find(firm, avoid.end(), order_[i]) == avoid.end())
            return i;
    return std::nullopt;
}

int32_t Playlist::next(uint32_t ticks, const std::vector<int32_t>& avoid, size_t firstFirm)
{
    if (list_.empty())
        return distinctImageNumber(imageNumberFromTicks(ticks), avoid);
    if (first_) {
        const int32_t number = *first_;
        first_.reset();
        return number;
    }
    if (pos_ == order_.size())
        newPass();
    std::optional<size_t> pick = findFree(avoid, 0);
    if (!pick)
        pick = findFree(avoid, firstFirm);
    if (!pick) {
        // What is left of this pass is all on show: it has been seen, and the next pass
        // may have a number that is not.
        newPass();
        pick = findFree(avoid, firstFirm);
    }
    // A number taken out of turn trades places with the one due, so that each pass still
    // holds every number once.
    std::swap(order_[pos_], order_[pick.value_or(pos_)]);
    return order_[pos_++];
}

} // namespace skyvale
