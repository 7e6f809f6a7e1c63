/*
 * Keeps a chart's display list as chunked slots of points, plus a reference-counted table of the
 * fields shared by equal items. Append, Set and Remove write slots through PrepareSlot and
 * WriteSlot, take and give back table entries with Share and Unshare, and mark changed blocks
 * stale. FindRange, RunEnd and RangeY call Refresh first, which either rebuilds every summary (the
 * summary tree and the group, block and page Y arrays) or updates only the stale blocks and their
 * path to the root. Rebase and Clear change slot numbers wholesale, so they mark every summary
 * stale.
 */
#include "chart/data_item.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>
#include <unordered_map>

namespace zyntra {

static_assert(std::is_trivially_copyable_v<TDataItem>, "items move as raw memory");
// The shared fields are compared and hashed field by field below: a new
// field of the item has to join SameFields and FieldHash.
static_assert(sizeof(TDataItem) == 96, "a new item field must join SameFields and FieldHash");

namespace {

// The points of an item that the extent search counts: the first point of
// every kind but the two relative ones (pixel offsets), and the second point
// of the kinds that have one in world coordinates.
template <class F>
void ForEachCountedPoint(const TDataItem& it, double x, double y, double x2, double y2, F&& take)
{
    // Relative kinds hold pixel offsets, so their first point is not a world point.
    if (it.Kind != ikMoveRel && it.Kind != ikLineRel) take(x, y);
    switch (it.Kind) {
    case ikLine:
    case ikRect:
    case ikBox:
    case ikBar3D:
    case ikArrow:
        take(x2, y2);
        break;
    default:
        break;
    }
}

bool HasSecondPoint(std::uint8_t kind)
{
    // The same kinds as the second case of ForEachCountedPoint; only these kinds have their second
    // point read.
    return kind == ikLine || kind == ikRect || kind == ikBox || kind == ikBar3D || kind == ikArrow;
}

// Layers goes from 0 to 1 on the first point, then from 1 to 2 on the first point of another
// layer, and never goes back.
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
    // A side with no points (Layers 0) leaves the layer state of a unchanged.
    if (b.Layers == 2)
        s.Layers = 2;
    else if (b.Layers == 1)
        AddLayer(s, b.Layer);
    s.Unordered = a.Unordered || b.Unordered;
    s.Broken = a.Broken || b.Broken;
    s.Mixed = a.Mixed || b.Mixed;
    return s;
}

// Slots used beyond the capacity, so that dropping items at the front
// starts the slot numbers again only once in a while (every sixteenth of the
// list's length, and never before a whole chunk lies behind the head).
int Headroom(int capacity)
{
    // Capacity 1000 gives 62 slots; capacity 100 gives the minimum of 16.
    return capacity > 0 ? std::max(capacity / 16, 16) : 0;
}

// Everything but the points, which each slot keeps itself. Text compares by
// its characters in use.
bool SameFields(const TDataItem& a, const TDataItem& b)
{
    // Points are left out because each slot keeps its own; these fields must match FieldHash's.
    return a.Kind == b.Kind && a.Layer == b.Layer && a.ItemClass == b.ItemClass && a.Color == b.Color &&
           a.PenStyle == b.PenStyle && a.LineWidth == b.LineWidth && a.FillColor == b.FillColor &&
           a.EdgeColor1 == b.EdgeColor1 && a.EdgeColor2 == b.EdgeColor2 && a.Transparent == b.Transparent &&
           a.FrameStyle == b.FrameStyle && a.Size == b.Size && a.Depth == b.Depth &&
           a.MarkType == b.MarkType && a.Text.Str() == b.Text.Str();
}

std::uint64_t FieldHash(const TDataItem& it)
{
    // Each field is folded in by xor, multiply and a shifted xor. Text is mixed by its characters
    // in use only, so equal fields always hash the same.
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
        h ^= h >> 29;
    };
    mix(it.Kind);
    mix(static_cast<std::uint32_t>(it.Layer));
    mix(it.ItemClass);
    mix(static_cast<std::uint32_t>(it.Color));
    mix(it.PenStyle);
    mix(static_cast<std::uint32_t>(it.LineWidth));
    mix(static_cast<std::uint32_t>(it.FillColor));
    mix(static_cast<std::uint32_t>(it.EdgeColor1));
    mix(static_cast<std::uint32_t>(it.EdgeColor2));
    mix(it.Transparent);
    mix(it.FrameStyle);
    mix(static_cast<std::uint32_t>(it.Size));
    mix(static_cast<std::uint32_t>(it.Depth));
    mix(it.MarkType);
    for (char ch : it.Text.Str())
        mix(static_cast<unsigned char>(ch));
    return h;
}

bool IsZero(double v)
{
    // Compared bit for bit, so -0.0 counts as non-zero and leads PrepareSlot to keep a second
    // point.
    return std::bit_cast<std::uint64_t>(v) == 0;
}

} // namespace

// Maps a field hash to table indices; several entries may share a hash, so a match is confirmed
// with SameFields.
struct TDataStore::SharedIndex
{
    using Entry = std::pair<const std::uint64_t, std::uint32_t>;
    explicit SharedIndex(TByteCount* bytes)
        : Map(0, std::hash<std::uint64_t>(), std::equal_to<std::uint64_t>(), TCountedAllocator<Entry>(bytes))
    {
    }
    std::unordered_multimap<std::uint64_t, std::uint32_t, std::hash<std::uint64_t>,
                            std::equal_to<std::uint64_t>, TCountedAllocator<Entry>>
        Map;
};

// Every container is given an allocator that counts into bytes_, so HeldBytes covers them all.
TDataStore::TDataStore()
    : chunks_(TCountedAllocator<Chunk*>(&bytes_)), shared_(TCountedAllocator<TDataItem>(&bytes_)),
      users_(TCountedAllocator<std::uint32_t>(&bytes_)),
      freeShared_(TCountedAllocator<std::uint32_t>(&bytes_)),
      sharedIndex_(std::make_unique<SharedIndex>(&bytes_)), tree_(TCountedAllocator<TItemSummary>(&bytes_)),
      staleBlocks_(TCountedAllocator<int>(&bytes_)), blockStale_(TCountedAllocator<std::uint8_t>(&bytes_))
{
}

TDataStore::~TDataStore()
{
    // FreeChunk skips chunks already freed behind the head.
    for (std::size_t k = 0; k < chunks_.size(); ++k)
        FreeChunk(static_cast<int>(k));
    FreeGroups();
}

// ------------------------------------------------------------ shared fields

std::uint32_t TDataStore::Share(const TDataItem& item)
{
    // A run of line-to items asks for the same fields again and again.
    if (lastShared_ < shared_.size() && users_[lastShared_] > 0 && SameFields(shared_[lastShared_], item)) {
        ++users_[lastShared_];
        return lastShared_;
    }
    const std::uint64_t hash = FieldHash(item);
    auto& map = sharedIndex_->Map;
    for (auto [it, end] = map.equal_range(hash); it != end; ++it)
        if (SameFields(shared_[it->second], item)) {
            ++users_[it->second];
            lastShared_ = it->second;
            return it->second;
        }
    TDataItem fields = item;
    // Table entries hold no points, so items differing only in their points share one entry.
    fields.X = fields.Y = fields.X2 = fields.Y2 = 0;
    fields.Text = TItemText(item.Text.Str()); // no stale characters past its length
    std::uint32_t index;
    // A freed index is reused before the table grows, so indices stay small.
    if (!freeShared_.empty()) {
        index = freeShared_.back();
        shared_[index] = fields;
        users_[index] = 0;
        freeShared_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(shared_.size());
        shared_.push_back(fields);
        users_.push_back(0);
    }
    map.emplace(hash, index);
    users_[index] = 1;
    lastShared_ = index;
    return index;
}

void TDataStore::Unshare(std::uint32_t index)
{
    // An entry still in use stays; the last user's release removes it from the map and frees its
    // index.
    if (--users_[index] > 0) return;
    auto& map = sharedIndex_->Map;
    // The stored fields hash as they did when Share added them, since the hash leaves out the
    // points and uses only the text's characters in use.
    for (auto [it, end] = map.equal_range(FieldHash(shared_[index])); it != end; ++it)
        if (it->second == index) {
            map.erase(it);
            break;
        }
    freeShared_.push_back(index);
}

// ------------------------------------------------------------------- slots

void TDataStore::FreeChunk(int chunk)
{
    // Taken by reference, so the null written at the end lands in chunks_.
    Chunk*& c = chunks_[static_cast<std::size_t>(chunk)];
    if (!c) return;
    if (c->Second) {
        std::free(c->Second);
        bytes_.Sub(sizeof(Point) * ChunkSize);
    }
    std::free(c);
    bytes_.Sub(sizeof(Chunk));
    c = nullptr;
}

void TDataStore::PrepareSlot(int slot, const TDataItem& item)
{
    const auto k = static_cast<std::size_t>(slot >> ChunkShift);
    if (k >= chunks_.size()) chunks_.resize(k + 1, nullptr);
    if (!chunks_[k]) {
        // Uninitialised: slots not yet used take no memory.
        void* raw = std::malloc(sizeof(Chunk));
        if (!raw) throw std::bad_alloc();
        bytes_.Add(sizeof(Chunk));
        chunks_[k] = static_cast<Chunk*>(raw);
        chunks_[k]->Second = nullptr;
    }
    Chunk& c = *chunks_[k];
    // A chunk gets a second-point array only when some item written into it has a non-zero second
    // point. calloc zeroes the array, so the chunk's other slots read as 0, 0.
    if (!c.Second && !(IsZero(item.X2) && IsZero(item.Y2))) {
        void* raw = std::calloc(ChunkSize, sizeof(Point));
        if (!raw) throw std::bad_alloc();
        bytes_.Add(sizeof(Point) * ChunkSize);
        c.Second = static_cast<Point*>(raw);
    }
}

void TDataStore::WriteSlot(int slot, const TDataItem& item, std::uint32_t shared)
{
    Chunk& c = *chunks_[static_cast<std::size_t>(slot >> ChunkShift)];
    const int i = slot & ChunkMask;
    c.Points[i] = {item.X, item.Y};
    c.Shared[i] = shared;
    // With no array, the item's second point is zero and nothing is lost.
    if (c.Second) c.Second[i] = {item.X2, item.Y2};
}

void TDataStore::MoveSlot(int from, int to)
{
    // The item is assembled first, so PrepareSlot can give the target chunk a second-point array
    // when needed. The shared index moves as it is, leaving its user count alone.
    const TDataItem item = ItemAt(from);
    PrepareSlot(to, item);
    WriteSlot(to, item, SharedAt(from));
}

TDataItem TDataStore::ItemAt(int slot) const
{
    TDataItem item = FieldsAt(slot);
    const Point p = PointAt(slot), q = SecondAt(slot);
    item.X = p.X;
    item.Y = p.Y;
    item.X2 = q.X;
    item.Y2 = q.Y;
    return item;
}

TDataItem TDataStore::operator[](int index) const
{
    return ItemAt(head_ + index);
}

void TDataStore::HeadAdvanced()
{
    // When the head reaches a chunk's first slot, the chunk before it lies wholly behind the head.
    // For example, head 4096 frees chunk 0.
    if ((head_ & ChunkMask) == 0) FreeChunk((head_ >> ChunkShift) - 1);
}

int TDataStore::SlotLimit() const
{
    // For capacity 1000: 1000 + 62 + 4096 = 5158.
    return capacity_ + Headroom(capacity_) + ChunkSize;
}

void TDataStore::Rebase()
{
    // Every chunk before the head's is free already.
    const int drop = head_ >> ChunkShift;
    if (drop == 0) return;
    // Removing the freed chunks at the front renumbers every slot by drop × 4096, so all
    // summaries, which are indexed by slot, go stale.
    chunks_.erase(chunks_.begin(), chunks_.begin() + drop);
    head_ -= drop << ChunkShift;
    InvalidateAll();
}

void TDataStore::Set(int index, const TDataItem& item)
{
    if (index < 0 || index >= count_) return;
    // Replacing an item changes what its item number names, so Edits() moves and kept column
    // extents are dropped.
    ++edits_;
    const int slot = head_ + index;
    PrepareSlot(slot, item);
    // Sharing before unsharing keeps an entry used by both the old and the new item from dropping
    // to zero users and being freed in between.
    const std::uint32_t shared = Share(item);
    const std::uint32_t old = SharedAt(slot);
    WriteSlot(slot, item, shared);
    Unshare(old);
    Invalidate(slot);
    if (index + 1 < count_) Invalidate(slot + 1); // its run continuation may change
}

void TDataStore::Append(int step, const TDataItem& item)
{
    // The capacity grows in steps as documented; the chunks behind it are
    // allocated as slots are filled.
    if (count_ >= capacity_) capacity_ += std::max(step, 1);
    // The next slot would reach the limit, so the chunks freed at the front are removed and the
    // numbering starts again near zero.
    if (head_ + count_ >= SlotLimit()) Rebase();
    const int slot = head_ + count_;
    PrepareSlot(slot, item);
    WriteSlot(slot, item, Share(item));
    ++count_;
    Invalidate(slot);
}

void TDataStore::Remove(int index)
{
    if (index < 0 || index >= count_) return;
    // Removing the last item clears the whole store, which also counts as an edit.
    if (count_ == 1) {
        Clear();
        return;
    }
    // The removed item's table entry is released before its slot is overwritten or left behind.
    Unshare(SharedAt(head_ + index));
    if (index == 0) {
        // Dropping the front counts in dropped_, not edits_, so the items that remain keep their
        // item numbers.
        ++dropped_;
        // The old head's block loses an item; the new head's block gets its new first item's
        // Broken flag.
        Invalidate(head_);
        ++head_;
        --count_;
        HeadAdvanced();
        Invalidate(head_); // the new first item continues nothing
        return;
    }
    ++edits_;
    // Whichever side is shorter moves.
    if (index < count_ / 2) {
        // The items before the removed one move up one slot, and the head follows them.
        for (int slot = head_ + index; slot > head_; --slot)
            MoveSlot(slot - 1, slot);
        ++head_;
        HeadAdvanced();
    } else {
        for (int slot = head_ + index; slot + 1 < head_ + count_; ++slot)
            MoveSlot(slot + 1, slot);
    }
    --count_;
    // Every slot after the gap changed, so all summaries are rebuilt.
    InvalidateAll();
}

void TDataStore::Clear()
{
    // dropped_ is left as it was; the edit alone tells readers that item numbers have changed
    // meaning.
    ++edits_;
    for (std::size_t k = 0; k < chunks_.size(); ++k)
        FreeChunk(static_cast<int>(k));
    // Swapping with empty vectors gives their memory back.
    Vector<Chunk*>(chunks_.get_allocator()).swap(chunks_);
    head_ = 0;
    count_ = 0;
    capacity_ = 0;
    Vector<TDataItem>(shared_.get_allocator()).swap(shared_);
    Vector<std::uint32_t>(users_.get_allocator()).swap(users_);
    Vector<std::uint32_t>(freeShared_.get_allocator()).swap(freeShared_);
    // A fresh index replaces the old one, and its map's memory counts into the same bytes_.
    sharedIndex_ = std::make_unique<SharedIndex>(&bytes_);
    lastShared_ = 0;
    Vector<TItemSummary>(tree_.get_allocator()).swap(tree_);
    Vector<std::uint8_t>(blockStale_.get_allocator()).swap(blockStale_);
    Vector<int>(staleBlocks_.get_allocator()).swap(staleBlocks_);
    FreeGroups();
    leaves_ = 0;
    InvalidateAll();
}

std::shared_ptr<TDataStore> TDataStore::Clone() const
{
    // The shared table is copied as it is, so each slot's index stays valid. Items are written
    // from slot 0 with head 0, and the copy's dropped_ and edits_ start from zero.
    auto copy = std::make_shared<TDataStore>();
    copy->shared_.assign(shared_.begin(), shared_.end());
    copy->users_.assign(users_.begin(), users_.end());
    copy->freeShared_.assign(freeShared_.begin(), freeShared_.end());
    for (const auto& entry : sharedIndex_->Map)
        copy->sharedIndex_->Map.insert(entry);
    copy->lastShared_ = lastShared_;
    for (int i = 0; i < count_; ++i) {
        const TDataItem item = ItemAt(head_ + i);
        copy->PrepareSlot(i, item);
        copy->WriteSlot(i, item, SharedAt(head_ + i));
    }
    copy->count_ = count_;
    copy->capacity_ = capacity_;
    return copy;
}

void TDataStore::FreeGroups() const
{
    // The group, block and page arrays are one allocation, so one free releases all three.
    if (!groups_) return;
    std::free(groups_);
    bytes_.Sub(groupBytes_);
    groups_ = nullptr;
    blockY_ = nullptr;
    pageY_ = nullptr;
    groupBytes_ = 0;
}

// ------------------------------------------------------------ the summaries

void TDataStore::Invalidate(int slot)
{
    // A rebuild is already due and will cover this slot.
    if (allStale_) return;
    const int block = slot >> BlockShift;
    // The slot lies beyond the tree's leaves, which happens as the list grows, so the tree is
    // rebuilt at its new size.
    if (block >= leaves_) {
        allStale_ = true;
        return;
    }
    // Each block is queued once, however many of its slots change before the next Refresh.
    if (!blockStale_[static_cast<std::size_t>(block)]) {
        blockStale_[static_cast<std::size_t>(block)] = 1;
        staleBlocks_.push_back(block);
    }
}

bool TDataStore::SlotContinues(int slot) const
{
    // The first item and slots outside the list continue nothing.
    if (slot <= head_ || slot >= head_ + count_) return false;
    const std::uint32_t sa = SharedAt(slot - 1), sb = SharedAt(slot);
    const TDataItem& a = shared_[sa];
    if (a.Kind != ikLineTo) return false;
    // Items with the same table index have identical fields, so only differing indices need the
    // field checks.
    if (sa != sb) {
        // Fields the run does not look at (a fill colour) may differ.
        const TDataItem& b = shared_[sb];
        if (!(b.Kind == ikLineTo && a.Layer == b.Layer && a.ItemClass == b.ItemClass && a.Color == b.Color &&
              a.PenStyle == b.PenStyle && a.LineWidth == b.LineWidth))
            return false;
    }
    // X must not decrease; a NaN X on either side fails the test and breaks the run.
    return PointAt(slot).X >= PointAt(slot - 1).X;
}

bool TDataStore::ContinuesRun(int index) const
{
    return SlotContinues(head_ + index);
}

TItemSummary TDataStore::SummariseBlock(int block) const
{
    TItemSummary s;
    // Only the part of the block inside the list is read; the rest of its slots may be unwritten.
    const int from = std::max(block << BlockShift, head_);
    const int to = std::min((block + 1) << BlockShift, head_ + count_);
    for (int slot = from; slot < to; ++slot) {
        const TDataItem& it = FieldsAt(slot);
        const Point p = PointAt(slot), q = HasSecondPoint(it.Kind) ? SecondAt(slot) : Point{0, 0};
        ForEachCountedPoint(it, p.X, p.Y, q.X, q.Y, [&](double x, double y) {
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
        // The list's first item is not counted as a break, so a block starting the list can still
        // be unbroken.
        if (slot > head_ && !SlotContinues(slot)) s.Broken = true;
        // Any second point or relative item means the block's extent is no Y range of first points
        // alone.
        if (it.Kind == ikMoveRel || it.Kind == ikLineRel || HasSecondPoint(it.Kind)) s.Mixed = true;
    }
    return s;
}

void TDataStore::SummariseGroups(int block) const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Each block of 32 slots has 4 groups of 8.
    for (int g = block << (BlockShift - GroupShift); g < (block + 1) << (BlockShift - GroupShift); ++g) {
        // A group with no items keeps +inf and -inf, which a merge never takes as an extreme.
        GroupY y{inf, -inf};
        const int from = std::max(g << GroupShift, head_);
        const int to = std::min((g + 1) << GroupShift, head_ + count_);
        for (int slot = from; slot < to; ++slot) {
            const Point& it = PointAt(slot);
            // A NaN in X or Y marks the whole group as NaN, as RangeY counts a NaN X as unordered
            // too.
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

TDataStore::GroupY TDataStore::MergeY(const GroupY& a, const GroupY& b)
{
    // A NaN on either side spreads to the merged result, so a page or block holding a NaN point
    // reports no order.
    if (std::isnan(a.Low) || std::isnan(b.Low))
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    return {std::min(a.Low, b.Low), std::max(a.High, b.High)};
}

void TDataStore::SummariseBlockY(int block) const
{
    const int first = block << (BlockShift - GroupShift);
    GroupY y = groups_[static_cast<std::size_t>(first)];
    for (int g = first + 1; g < first + (BlockSize >> GroupShift); ++g)
        y = MergeY(y, groups_[static_cast<std::size_t>(g)]);
    blockY_[static_cast<std::size_t>(block)] = y;
}

void TDataStore::SummarisePage(int page) const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    GroupY y{inf, -inf};
    // Only blocks holding items have been summarised.
    if (count_ > 0) {
        // The range is clipped to blocks holding items, because the others were never written in
        // the uninitialised allocation.
        const int from = std::max(page << (PageShift - BlockShift), head_ >> BlockShift);
        const int to =
            std::min((page + 1) << (PageShift - BlockShift), ((head_ + count_ - 1) >> BlockShift) + 1);
        for (int b = from; b < to; ++b)
            y = MergeY(y, blockY_[static_cast<std::size_t>(b)]);
    }
    pageY_[static_cast<std::size_t>(page)] = y;
}

void TDataStore::Refresh() const
{
    if (allStale_) {
        // The tree covers every slot up to SlotLimit, so appends before the next Rebase stay
        // inside it. For SlotLimit 5158 there are 162 blocks, rounded up to 256 leaves.
        const int blocks = (SlotLimit() + BlockSize - 1) >> BlockShift;
        leaves_ = 1;
        while (leaves_ < blocks)
            leaves_ <<= 1;
        tree_.assign(static_cast<std::size_t>(2 * leaves_), TItemSummary{});
        blockStale_.assign(static_cast<std::size_t>(leaves_), 0);
        staleBlocks_.clear();
        // Uninitialised: only the groups of blocks with items are written.
        FreeGroups();
        const auto leafBlocks = static_cast<std::size_t>(leaves_);
        // Each leaf block has 4 groups, and each 8 blocks make one page, rounded up.
        const std::size_t groups = leafBlocks * (BlockSize / GroupSize);
        const std::size_t pages = (leafBlocks * BlockSize + PageSize - 1) / PageSize;
        const std::size_t size = (groups + leafBlocks + pages) * sizeof(GroupY);
        void* raw = std::malloc(size);
        if (!raw) throw std::bad_alloc();
        bytes_.Add(size);
        groups_ = static_cast<GroupY*>(raw);
        blockY_ = groups_ + groups;
        pageY_ = blockY_ + leafBlocks;
        groupBytes_ = size;
        if (count_ > 0) {
            for (int b = head_ >> BlockShift; b <= (head_ + count_ - 1) >> BlockShift; ++b) {
                tree_[static_cast<std::size_t>(leaves_ + b)] = SummariseBlock(b);
                SummariseGroups(b);
                SummariseBlockY(b);
            }
            for (int p = head_ >> PageShift; p <= (head_ + count_ - 1) >> PageShift; ++p)
                SummarisePage(p);
        }
        // Inner nodes are built bottom-up from their two children; leaves outside the list keep
        // empty summaries.
        for (int n = leaves_ - 1; n >= 1; --n)
            tree_[static_cast<std::size_t>(n)] =
                Merge(tree_[static_cast<std::size_t>(2 * n)], tree_[static_cast<std::size_t>(2 * n + 1)]);
        allStale_ = false;
        return;
    }
    // Each stale block's leaf, groups, block entry and page are redone, then its path up to the
    // root.
    for (int b : staleBlocks_) {
        blockStale_[static_cast<std::size_t>(b)] = 0;
        int n = leaves_ + b;
        tree_[static_cast<std::size_t>(n)] = SummariseBlock(b);
        SummariseGroups(b);
        SummariseBlockY(b);
        SummarisePage(b >> (PageShift - BlockShift));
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
        const TDataItem& it = FieldsAt(slot);
        // Layer 0 takes all layers.
        if (layer != 0 && it.Layer != layer) continue;
        const Point p = PointAt(slot), q = HasSecondPoint(it.Kind) ? SecondAt(slot) : Point{0, 0};
        ForEachCountedPoint(it, p.X, p.Y, q.X, q.Y, [&](double x, double y) {
            // Limits are strict, and a NaN coordinate fails every comparison, so it is never
            // taken.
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
    // A node with no points, or wholly of another layer, adds nothing.
    if (s.Layers == 0) return;
    if (layer != 0 && s.Layers == 1 && s.Layer != layer) return;
    // No point can lie inside the limits (NaN points never do).
    if (s.MaxX <= xLo || s.MinX >= xHi || s.MaxY <= yLo || s.MinY >= yHi) return;
    // Every point does: the stretch's own extent is the answer.
    if ((layer == 0 || s.Layers == 1) && s.MinX > xLo && s.MaxX < xHi && s.MinY > yLo && s.MaxY < yHi) {
        MergeExtent(out, s);
        return;
    }
    // A leaf that is only partly inside the limits is scanned item by item over its part of the
    // list.
    if (node >= leaves_) {
        const int block = node - leaves_;
        ScanRange(std::max(block << BlockShift, head_), std::min((block + 1) << BlockShift, head_ + count_),
                  layer, xLo, yLo, xHi, yHi, out);
        return;
    }
    // nodeFirst and nodeLast are leaf positions, so the children split the node's blocks in half.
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
        const Vector<TItemSummary>& tree;
        int leaves, from, last;
        int Find(int node, int lo, int hi) const
        {
            // Skips nodes wholly before fromBlock or after lastBlock, and nodes with no break. The
            // left child is searched first, so the first broken block is found.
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
    // Checks items one by one up to the next block edge, since a block's Broken flag may come from
    // items before the start.
    for (; slot < end && (slot & (BlockSize - 1)) != 0; ++slot)
        if (!SlotContinues(slot)) return slot - head_;
    if (slot >= end) return count_;
    // The tree skips every block with no break; the block found is then scanned from its start, or
    // from the current slot if that lies inside it.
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
    // An empty stretch reports +inf and -inf and counts as ordered.
    if (first >= last) return true;
    Refresh();
    int s = head_ + first, e = head_ + last;
    bool ordered = true;
    const auto take = [&](const Point& it) {
        if (std::isnan(it.Y) || std::isnan(it.X)) ordered = false;
        lowY = std::min(lowY, it.Y);
        highY = std::max(highY, it.Y);
    };
    const auto takeY = [&](const GroupY& g) {
        if (std::isnan(g.Low)) ordered = false;
        lowY = std::min(lowY, g.Low);
        highY = std::max(highY, g.High);
    };
    const auto takeGroup = [&](int group) { takeY(groups_[static_cast<std::size_t>(group)]); };
    // The ends are peeled down to group edges, then block edges, then page edges. For items 3..299
    // with head 0, this takes items 3..7 and 296..299, groups 8..31 and 288..295, and blocks
    // 32..255 and 256..287, and leaves no pages.
    for (; s < e && (s & (GroupSize - 1)) != 0; ++s)
        take(PointAt(s));
    for (; e > s && (e & (GroupSize - 1)) != 0;)
        take(PointAt(--e));
    // s and e are now group edges.
    for (; s < e && (s & (BlockSize - 1)) != 0; s += GroupSize)
        takeGroup(s >> GroupShift);
    for (; e > s && (e & (BlockSize - 1)) != 0;) {
        e -= GroupSize;
        takeGroup(e >> GroupShift);
    }
    // Block edges; then page edges.
    for (; s < e && (s & (PageSize - 1)) != 0; s += BlockSize)
        takeY(blockY_[static_cast<std::size_t>(s >> BlockShift)]);
    for (; e > s && (e & (PageSize - 1)) != 0;) {
        e -= BlockSize;
        takeY(blockY_[static_cast<std::size_t>(e >> BlockShift)]);
    }
    // A pixel column's worth of pages is read side by side; a longer stretch
    // takes the tree's few nodes.
    constexpr int MostPages = 64;
    // 64 pages are 16384 slots.
    if (((e - s) >> PageShift) <= MostPages) {
        for (; s < e; s += PageSize)
            takeY(pageY_[static_cast<std::size_t>(s >> PageShift)]);
        return ordered;
    }
    // A stretch whose extent counts other points than the first is taken
    // from its children, down to its blocks.
    const auto takeNode = [&](const auto& self, int n) -> void {
        const TItemSummary& t = tree_[static_cast<std::size_t>(n)];
        if (!t.Mixed) {
            if (t.Unordered) ordered = false;
            lowY = std::min(lowY, t.MinY);
            highY = std::max(highY, t.MaxY);
        } else if (n >= leaves_) {
            takeY(blockY_[static_cast<std::size_t>(n - leaves_)]);
        } else {
            self(self, 2 * n);
            self(self, 2 * n + 1);
        }
    };
    // Bottom-up query over the leaves of blocks s>>5 up to e>>5: an odd left edge or right
    // boundary takes its node alone, then both move up a level. Node 0 is never a tree node, so it
    // serves as "none".
    for (int l = leaves_ + (s >> BlockShift), r = leaves_ + (e >> BlockShift); l < r; l >>= 1, r >>= 1) {
        for (int n : {l & 1 ? l++ : 0, r & 1 ? --r : 0})
            if (n != 0) takeNode(takeNode, n);
    }
    return ordered;
}

} // namespace zyntra
