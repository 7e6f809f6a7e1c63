#pragma once
// The lowest and highest Y of the stretches of items that a walk over a line
// run's pixel columns asks for, kept from one walk to the next. A live
// chart's columns move by an item or two a tick: a stretch that has lost
// items lying strictly inside its old extent, and gained a few, has the old
// extent widened by the items gained. That reads only items at the ends of
// the stretch, which the walk reads anyway, where the store's summaries of a
// long list would cost cache misses at every column. Anything else (another
// store, an item changed or removed from inside the list, a NaN, a stretch
// that moved far) is answered by the store. Owned by one chart, used on its
// painting thread.
//
//     TColumnExtents extents;
//     extents.StartWalk(store);           // before each walk over the columns
//     double low, high;                   // stretches asked for from left to right
//     const bool ordered = extents.RangeY(*store, first, last, low, high);
#include "chart/data_item.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zyntra {

class TColumnExtents
{
  public:
    // The items of one stretch may differ from the one at its place in the
    // last walk by at most this many at each end.
    static constexpr int MostMoved = 16;
    // Stretches this short are read from the store whole: that costs less
    // than keeping them.
    static constexpr int ShortStretch = 16;

    // Begins a walk over `store`: the stretches of the last walk are kept
    // when the store is the same and only appended to or shortened at the
    // front since.
    void StartWalk(const std::shared_ptr<const TDataStore>& store);
    // As TDataStore::RangeY for items first..last-1; stretches are asked for
    // in increasing order within a walk.
    bool RangeY(const TDataStore& store, int first, int last, double& lowY, double& highY);

  private:
    struct Stretch
    {
        std::uint64_t First, Last; // item numbers (TDataStore::Dropped() + index)
        double Low, High;
    };
    // The extent of `now` from `was` and the items between their ends, or
    // false when the items removed may have held an extreme.
    static bool Moved(const TDataStore& store, const Stretch& was, Stretch& now);

    std::weak_ptr<const TDataStore> store_;
    std::uint64_t edits_ = 0;
    std::vector<Stretch> last_, now_;
    std::size_t next_ = 0; // the first stretch of last_ that may still match
};

} // namespace zyntra
