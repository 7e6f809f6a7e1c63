#include "chart/data_item.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>

namespace zyntra {

static_assert(std::is_trivially_copyable_v<TDataItem>, "items move as raw memory");
static_assert(std::is_aggregate_v<TDataItem>, "items live in raw memory");

void TDataStore::FreeItems::operator()(TDataItem* items) const
{
    std::free(items);
}

void TDataStore::FreeGroups::operator()(GroupY* groups) const
{
    std::free(groups);
}

TDataStore::ItemBuffer TDataStore::AllocateItems(int count)
{
    // new[] would run the items' initialisers over the whole buffer and so
    // make every page of a long list's spare room resident at once.
    void* raw = std::malloc(static_cast<std::size_t>(count) * sizeof(TDataItem));
    if (!raw) throw std::bad_alloc();
    return ItemBuffer(static_cast<TDataItem*>(raw));
}

namespace {

// The points of an item that the extent search counts: the first point of
// every kind but the two relative ones (pixel offsets), and the second point
// of the kinds that have one in world coordinates.
template <class F> void ForEachCountedPoint(const TDataItem& it, F&& take)
{
    if (it.Kind != ikMoveRel && it.Kind != ikLineRel) take(it.X, it.Y);
    switch (it.Kind) {
    case ikLine:
    case ikRect:
    case ikBox:
    case ikBar3D:
    case ikArrow:
        take(it.X2, it.Y2);
        break;
    default:
        break;
    }
}

void AddLayer(TItemSummary& s, std::int32_t layer)
{
    if (s.Layers == 0) {
        s.Layers = 1;
        s.Layer = layer;
    } else if (s.Layers == 1 && s.Layer != layer) {
        s.Layers = 2;
    }
}

void MergeExtent(TItemSummary& into, const TItemSummary& s)
{
    into.MinX = std::min(into.MinX, s.MinX);
    into.MaxX = std::max(into.MaxX, s.MaxX);
    into.MinY = std::min(into.MinY, s.MinY);
    into.MaxY = std::max(into.MaxY, s.MaxY);
}

TItemSummary Merge(const TItemSummary& a, const TItemSummary& b)
{
    TItemSummary s = a;
    MergeExtent(s, b);
    if (b.Layers == 2)
        s.Layers = 2;
    else if (b.Layers == 1)
        AddLayer(s, b.Layer);
    s.Unordered = a.Unordered || b.Unordered;
    s.Broken = a.Broken || b.Broken;
    return s;
}

// Slots used beyond the capacity, so that dropping items at the front moves
// the list down only once in a while (every sixteenth of its length).
int Headroom(int capacity)
{
    return capacity > 0 ? std::max(capacity / 16, 16) : 0;
}

} // namespace

TDataItem& TDataStore::Edit(int index)
{
    Invalidate(head_ + index);
    if (index + 1 < count_) Invalidate(head_ + index + 1); // its run continuation may change
    return items_[head_ + index];
}

TDataItem& TDataStore::Append(int step)
{
    // The capacity grows in steps as documented; the storage behind it grows
    // by half each time, so that filling a long list copies it a few times
    // rather than once per step. Slots beyond those in use are never
    // touched, so they take no memory until a list of that length needs them.
    if (count_ >= capacity_) capacity_ += std::max(step, 1);
    const int used = capacity_ + Headroom(capacity_);
    if (storage_ < used) {
        const int size = std::max(used, storage_ + storage_ / 2);
        ItemBuffer grown = AllocateItems(size);
        std::copy_n(items_.get() + head_, count_, grown.get());
        items_ = std::move(grown);
        storage_ = size;
        head_ = 0;
        InvalidateAll();
    } else if (head_ + count_ >= used) {
        Compact();
    }
    TDataItem& slot = items_[head_ + count_];
    slot = TDataItem{};
    ++count_;
    Invalidate(head_ + count_ - 1);
    return slot;
}

void TDataStore::Remove(int index)
{
    if (index < 0 || index >= count_) return;
    if (count_ == 1) {
        Clear();
        return;
    }
    if (index == 0) {
        Invalidate(head_);
        ++head_;
        --count_;
        Invalidate(head_); // the new first item continues nothing
        return;
    }
    // Whichever side is shorter moves.
    TDataItem* base = items_.get() + head_;
    if (index < count_ / 2) {
        std::copy_backward(base, base + index, base + index + 1);
        ++head_;
    } else {
        std::copy(base + index + 1, base + count_, base + index);
    }
    --count_;
    InvalidateAll();
}

void TDataStore::Compact()
{
    if (head_ == 0) return;
    std::copy_n(items_.get() + head_, count_, items_.get());
    head_ = 0;
    InvalidateAll();
}

void TDataStore::Clear()
{
    items_.reset();
    head_ = 0;
    count_ = 0;
    capacity_ = 0;
    storage_ = 0;
    tree_.clear();
    tree_.shrink_to_fit();
    blockStale_.clear();
    blockStale_.shrink_to_fit();
    staleBlocks_.clear();
    groups_.reset();
    leaves_ = 0;
    InvalidateAll();
}

std::shared_ptr<TDataStore> TDataStore::Clone() const
{
    auto copy = std::make_shared<TDataStore>();
    if (capacity_ > 0) {
        copy->storage_ = capacity_ + Headroom(capacity_);
        copy->items_ = AllocateItems(copy->storage_);
        std::copy_n(items_.get() + head_, count_, copy->items_.get());
    }
    copy->count_ = count_;
    copy->capacity_ = capacity_;
    return copy;
}

// ------------------------------------------------------------ the summaries

void TDataStore::Invalidate(int slot)
{
    if (allStale_) return;
    const int block = slot >> BlockShift;
    if (block >= leaves_) {
        allStale_ = true;
        return;
    }
    if (!blockStale_[static_cast<std::size_t>(block)]) {
        blockStale_[static_cast<std::size_t>(block)] = 1;
        staleBlocks_.push_back(block);
    }
}

bool TDataStore::SlotContinues(int slot) const
{
    if (slot <= head_ || slot >= head_ + count_) return false;
    const TDataItem& a = items_[slot - 1];
    const TDataItem& b = items_[slot];
    return a.Kind == ikLineTo && b.Kind == ikLineTo && a.Layer == b.Layer && a.ItemClass == b.ItemClass &&
           a.Color == b.Color && a.PenStyle == b.PenStyle && a.LineWidth == b.LineWidth && b.X >= a.X;
}

bool TDataStore::ContinuesRun(int index) const
{
    return SlotContinues(head_ + index);
}

TItemSummary TDataStore::SummariseBlock(int block) const
{
    TItemSummary s;
    const int from = std::max(block << BlockShift, head_);
    const int to = std::min((block + 1) << BlockShift, head_ + count_);
    for (int slot = from; slot < to; ++slot) {
        const TDataItem& it = items_[slot];
        ForEachCountedPoint(it, [&](double x, double y) {
            AddLayer(s, it.Layer);
            // A NaN point never lies inside the limits; it is only kept out
            // of the extent and marked.
            if (std::isnan(x) || std::isnan(y)) {
                s.Unordered = true;
                return;
            }
            s.MinX = std::min(s.MinX, x);
            s.MaxX = std::max(s.MaxX, x);
            s.MinY = std::min(s.MinY, y);
            s.MaxY = std::max(s.MaxY, y);
        });
        if (slot > head_ && !SlotContinues(slot)) s.Broken = true;
    }
    return s;
}

void TDataStore::SummariseGroups(int block) const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (int g = block << (BlockShift - GroupShift); g < (block + 1) << (BlockShift - GroupShift); ++g) {
        GroupY y{inf, -inf};
        const int from = std::max(g << GroupShift, head_);
        const int to = std::min((g + 1) << GroupShift, head_ + count_);
        for (int slot = from; slot < to; ++slot) {
            const TDataItem& it = items_[slot];
            if (std::isnan(it.X) || std::isnan(it.Y)) {
                y = {nan, nan};
                break;
            }
            y.Low = std::min(y.Low, it.Y);
            y.High = std::max(y.High, it.Y);
        }
        groups_[static_cast<std::size_t>(g)] = y;
    }
}

void TDataStore::Refresh() const
{
    if (allStale_) {
        const int blocks = (storage_ + BlockSize - 1) >> BlockShift;
        leaves_ = 1;
        while (leaves_ < blocks)
            leaves_ <<= 1;
        tree_.assign(static_cast<std::size_t>(2 * leaves_), TItemSummary{});
        blockStale_.assign(static_cast<std::size_t>(leaves_), 0);
        staleBlocks_.clear();
        // Uninitialised: only the groups of blocks with items are written.
        void* raw = std::malloc(static_cast<std::size_t>(leaves_) * (BlockSize / GroupSize) * sizeof(GroupY));
        if (!raw) throw std::bad_alloc();
        groups_.reset(static_cast<GroupY*>(raw));
        if (count_ > 0)
            for (int b = head_ >> BlockShift; b <= (head_ + count_ - 1) >> BlockShift; ++b) {
                tree_[static_cast<std::size_t>(leaves_ + b)] = SummariseBlock(b);
                SummariseGroups(b);
            }
        for (int n = leaves_ - 1; n >= 1; --n)
            tree_[static_cast<std::size_t>(n)] =
                Merge(tree_[static_cast<std::size_t>(2 * n)], tree_[static_cast<std::size_t>(2 * n + 1)]);
        allStale_ = false;
        return;
    }
    for (int b : staleBlocks_) {
        blockStale_[static_cast<std::size_t>(b)] = 0;
        int n = leaves_ + b;
        tree_[static_cast<std::size_t>(n)] = SummariseBlock(b);
        SummariseGroups(b);
        for (n /= 2; n >= 1; n /= 2)
            tree_[static_cast<std::size_t>(n)] =
                Merge(tree_[static_cast<std::size_t>(2 * n)], tree_[static_cast<std::size_t>(2 * n + 1)]);
    }
    staleBlocks_.clear();
}

void TDataStore::ScanRange(int slotFrom, int slotTo, int layer, double xLo, double yLo, double xHi,
                           double yHi, TItemSummary& out) const
{
    for (int slot = slotFrom; slot < slotTo; ++slot) {
        const TDataItem& it = items_[slot];
        if (layer != 0 && it.Layer != layer) continue;
        ForEachCountedPoint(it, [&](double x, double y) {
            if (xLo < x && x < xHi && yLo < y && y < yHi) {
                out.MinX = std::min(out.MinX, x);
                out.MaxX = std::max(out.MaxX, x);
                out.MinY = std::min(out.MinY, y);
                out.MaxY = std::max(out.MaxY, y);
            }
        });
    }
}

void TDataStore::Collect(int node, int nodeFirst, int nodeLast, int layer, double xLo, double yLo, double xHi,
                         double yHi, TItemSummary& out) const
{
    const TItemSummary& s = tree_[static_cast<std::size_t>(node)];
    if (s.Layers == 0) return;
    if (layer != 0 && s.Layers == 1 && s.Layer != layer) return;
    // No point can lie inside the limits (NaN points never do).
    if (s.MaxX <= xLo || s.MinX >= xHi || s.MaxY <= yLo || s.MinY >= yHi) return;
    // Every point does: the stretch's own extent is the answer.
    if ((layer == 0 || s.Layers == 1) && s.MinX > xLo && s.MaxX < xHi && s.MinY > yLo && s.MaxY < yHi) {
        MergeExtent(out, s);
        return;
    }
    if (node >= leaves_) {
        const int block = node - leaves_;
        ScanRange(std::max(block << BlockShift, head_), std::min((block + 1) << BlockShift, head_ + count_),
                  layer, xLo, yLo, xHi, yHi, out);
        return;
    }
    const int mid = (nodeFirst + nodeLast) / 2;
    Collect(2 * node, nodeFirst, mid, layer, xLo, yLo, xHi, yHi, out);
    Collect(2 * node + 1, mid, nodeLast, layer, xLo, yLo, xHi, yHi, out);
}

void TDataStore::FindRange(int layer, double xLo, double yLo, double xHi, double yHi, double& minX,
                           double& minY, double& maxX, double& maxY) const
{
    TItemSummary out; // starts at +-1.7e308, the values reported when nothing qualifies
    if (count_ > 0) {
        Refresh();
        Collect(1, 0, leaves_, layer, xLo, yLo, xHi, yHi, out);
    }
    minX = out.MinX;
    minY = out.MinY;
    maxX = out.MaxX;
    maxY = out.MaxY;
}

int TDataStore::FirstBrokenBlock(int fromBlock, int lastBlock) const
{
    // Descends to the leftmost broken leaf at or after fromBlock.
    struct Search
    {
        const std::vector<TItemSummary>& tree;
        int leaves, from, last;
        int Find(int node, int lo, int hi) const
        {
            if (hi <= from || lo > last || !tree[static_cast<std::size_t>(node)].Broken) return -1;
            if (node >= leaves) return lo;
            const int mid = (lo + hi) / 2;
            const int left = Find(2 * node, lo, mid);
            return left >= 0 ? left : Find(2 * node + 1, mid, hi);
        }
    };
    return Search{tree_, leaves_, fromBlock, lastBlock}.Find(1, 0, leaves_);
}

int TDataStore::RunEnd(int from) const
{
    if (from < 0 || from >= count_) return count_;
    Refresh();
    const int end = head_ + count_;
    int slot = head_ + from + 1;
    for (; slot < end && (slot & (BlockSize - 1)) != 0; ++slot)
        if (!SlotContinues(slot)) return slot - head_;
    if (slot >= end) return count_;
    const int block = FirstBrokenBlock(slot >> BlockShift, (end - 1) >> BlockShift);
    if (block < 0) return count_;
    for (slot = std::max(slot, block << BlockShift); slot < end; ++slot)
        if (!SlotContinues(slot)) return slot - head_;
    return count_;
}

bool TDataStore::RangeY(int first, int last, double& lowY, double& highY) const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    lowY = inf;
    highY = -inf;
    if (first >= last) return true;
    Refresh();
    int s = head_ + first, e = head_ + last;
    bool ordered = true;
    const auto take = [&](const TDataItem& it) {
        if (std::isnan(it.Y) || std::isnan(it.X)) ordered = false;
        lowY = std::min(lowY, it.Y);
        highY = std::max(highY, it.Y);
    };
    const auto takeGroup = [&](int group) {
        const GroupY& g = groups_[static_cast<std::size_t>(group)];
        if (std::isnan(g.Low)) ordered = false;
        lowY = std::min(lowY, g.Low);
        highY = std::max(highY, g.High);
    };
    for (; s < e && (s & (GroupSize - 1)) != 0; ++s)
        take(items_[s]);
    for (; e > s && (e & (GroupSize - 1)) != 0;)
        take(items_[--e]);
    // s and e are now group edges.
    for (; s < e && (s & (BlockSize - 1)) != 0; s += GroupSize)
        takeGroup(s >> GroupShift);
    for (; e > s && (e & (BlockSize - 1)) != 0;) {
        e -= GroupSize;
        takeGroup(e >> GroupShift);
    }
    for (int l = leaves_ + (s >> BlockShift), r = leaves_ + (e >> BlockShift); l < r; l >>= 1, r >>= 1) {
        for (int n : {l & 1 ? l++ : 0, r & 1 ? --r : 0}) {
            if (n == 0) continue;
            const TItemSummary& t = tree_[static_cast<std::size_t>(n)];
            if (t.Unordered) ordered = false;
            lowY = std::min(lowY, t.MinY);
            highY = std::max(highY, t.MaxY);
        }
    }
    return ordered;
}

} // namespace zyntra
