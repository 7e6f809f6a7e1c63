/*
 * Answers Y-range queries for a left-to-right walk over pixel columns, reusing each column's
 * extent from the last walk when its stretch has shifted by only a few items. StartWalk decides
 * whether the last walk's stretches still describe the store. RangeY then moves a cursor through
 * them in step with the rising queries. Moved widens a kept extent by the items gained, once the
 * items lost are shown to lie strictly inside it. Each stretch answered is kept in now_, which
 * becomes last_ at the next walk.
 */
#include "chart/column_extents.h"

#include <algorithm>
#include <cmath>

namespace zyntra {

void TColumnExtents::StartWalk(const std::shared_ptr<const TDataStore>& store)
{
    // The kept stretches count only while the same store is alive and nothing but dropping from
    // the front has changed it, so item numbers still name the same items.
    const bool same = !store_.expired() && store_.lock() == store && edits_ == store->Edits();
    store_ = store;
    edits_ = store->Edits();
    // The stretches answered in the walk just ended become the ones to match.
    if (same)
        last_.swap(now_);
    else
        last_.clear();
    now_.clear();
    next_ = 0;
}

bool TColumnExtents::Moved(const TDataStore& store, const Stretch& was, Stretch& now)
{
    const std::uint64_t dropped = store.Dropped();
    // Item number n, by its index now; false once dropped from the list.
    const auto y = [&](std::uint64_t n, double& v) {
        // With 5 items dropped, number 3 has no index and number 7 is index 2.
        if (n < dropped) return false;
        v = store.Y(static_cast<int>(n - dropped));
        return true;
    };
    const auto removed = [&](std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t n = from; n < to; ++n) {
            double v;
            // An item equal to an extreme may have been the only one.
            if (!y(n, v) || !(v > was.Low && v < was.High)) return false;
        }
        return true;
    };
    const auto added = [&](std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t n = from; n < to; ++n) {
            double v;
            // X is checked as well because the store's RangeY also counts a NaN X as unordered.
            if (!y(n, v) || std::isnan(v) || std::isnan(store.X(static_cast<int>(n - dropped)))) return false;
            now.Low = std::min(now.Low, v);
            now.High = std::max(now.High, v);
        }
        return true;
    };
    now.Low = was.Low;
    now.High = was.High;
    // Four pieces, traced for was 100..200 and now 102..203: removed 100..101, removed nothing
    // past 203, added nothing before 100, added 200..202.
    return removed(was.First, std::min(now.First, was.Last)) &&
           removed(std::max(now.Last, was.First), was.Last) &&
           added(now.First, std::min(was.First, now.Last)) && added(std::max(was.Last, now.First), now.Last);
}

bool TColumnExtents::RangeY(const TDataStore& store, int first, int last, double& lowY, double& highY)
{
    // Short stretches are not kept in now_, so they never match in the next walk.
    if (last - first <= ShortStretch) return store.RangeY(first, last, lowY, highY);
    Stretch now{store.Dropped() + static_cast<std::uint64_t>(first),
                store.Dropped() + static_cast<std::uint64_t>(last), 0, 0};
    // Queries rise within a walk, so a kept stretch ending at or before this start can match no
    // later query either.
    while (next_ < last_.size() && last_[next_].Last <= now.First)
        ++next_;
    const auto near = [](std::uint64_t a, std::uint64_t b) {
        return (a > b ? a - b : b - a) <= static_cast<std::uint64_t>(MostMoved);
    };
    if (next_ < last_.size()) {
        const Stretch& was = last_[next_];
        // The stretches must overlap, and each end may have moved by at most MostMoved items.
        if (was.First < now.Last && near(was.First, now.First) && near(was.Last, now.Last) &&
            Moved(store, was, now)) {
            lowY = now.Low;
            highY = now.High;
            now_.push_back(now);
            return true;
        }
    }
    const bool ordered = store.RangeY(first, last, lowY, highY);
    // Only an extent found in order stands for its items.
    if (ordered) {
        now.Low = lowY;
        now.High = highY;
        now_.push_back(now);
    }
    return ordered;
}

} // namespace zyntra
