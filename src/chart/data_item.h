#pragma once
// One drawing instruction of the chart's display list, and the shared storage
// that holds a list of them. A live chart keeps a million line-to items that
// differ only in their points, so the storage keeps each item's points and
// a number standing for the rest, which equal items share.
//
//   auto store = std::make_shared<TDataStore>();
//   TDataItem item;
//   item.Kind = ikLineTo;
//   item.X = 1;
//   store->Append(1000, item);        // grows by 1000 slots when full
//   double y = store->Y(0);           // a point without assembling the item
//   TDataItem copy = (*store)[0];     // the whole item, by value
//   copy.Color = clRed;
//   store->Set(0, copy);              // items change through Set only
#include "base/scale_types.h"
#include "platform/graphics.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zyntra {

// Item kinds; the values are stored in TDataItem::Kind, and the gaps (0, 10,
// 11) are kinds that draw nothing.
constexpr std::uint8_t ikMark = 1;
constexpr std::uint8_t ikLine = 2;
constexpr std::uint8_t ikLineTo = 3;
constexpr std::uint8_t ikRect = 4;
constexpr std::uint8_t ikBox = 5;
constexpr std::uint8_t ikBar3D = 6;
constexpr std::uint8_t ikText = 7;
constexpr std::uint8_t ikMoveTo = 8;
constexpr std::uint8_t ikEllipse = 9;
constexpr std::uint8_t ikMoveRel = 12;
constexpr std::uint8_t ikLineRel = 13;
constexpr std::uint8_t ikArrow = 14;

// Text of an item: at most 17 characters, kept inside the item so that the
// list stays one block that moves with memmove.
class TItemText
{
  public:
    static constexpr int MaxLength = 17;
    TItemText() = default;
    TItemText(std::string_view s) { Assign(s); }
    void Assign(std::string_view s)
    {
        len_ = static_cast<std::uint8_t>(s.size() < MaxLength ? s.size() : MaxLength);
        for (int i = 0; i < len_; ++i)
            chars_[i] = s[i];
    }
    TItemText& operator=(std::string_view s)
    {
        Assign(s);
        return *this;
    }
    std::string Str() const { return std::string(chars_, len_); }
    int Length() const { return len_; }
    bool Empty() const { return len_ == 0; }

  private:
    std::uint8_t len_ = 0;
    char chars_[MaxLength] = {};
};

struct TDataItem
{
    double X = 0;  // ikMoveRel/ikLineRel: pixel offset
    double Y = 0;  // ikMoveRel/ikLineRel: pixel offset
    double X2 = 0; // ikEllipse: half-width in world units
    double Y2 = 0; // ikEllipse: half-height in world units
    TColor Color = clBlack;
    TColor FillColor = clSilver;
    TColor EdgeColor1 = clGray;
    TColor EdgeColor2 = clWhite;
    TPenStyle PenStyle = psSolid;
    std::int32_t LineWidth = 1;
    std::uint8_t ItemClass = 0;
    std::uint8_t Kind = 0;
    std::int32_t Layer = 1;
    bool Transparent = false;
    TFrameStyle FrameStyle = fsNone;
    TItemText Text;
    std::int32_t Size = 0;  // text size, bar angle, arrow head length or printed mark size
    std::int32_t Depth = 0; // ikBar3D
    std::uint8_t MarkType = 0;
};

// Extent of the points of a stretch of the list, as the extent search counts
// them; also the marks the data pass needs to skip along a long line run.
struct TItemSummary
{
    double MinX = 1.7e308, MaxX = -1.7e308, MinY = 1.7e308, MaxY = -1.7e308;
    std::int32_t Layer = 0;  // the layer of the points when Layers is 1
    std::uint8_t Layers = 0; // 0: no point, 1: all of Layer, 2: several layers
    bool Unordered = false;  // a NaN coordinate, which min/max cannot stand for
    bool Broken = false;     // some item does not continue the line run before it
    // Some item counts other points than its first (a relative item, a
    // second point): the extent is then no Y range of the first points.
    bool Mixed = false;
};

// The bytes a store holds, and the most it has held at once.
struct TByteCount
{
    std::size_t Held = 0;
    std::size_t Peak = 0;
    void Add(std::size_t n)
    {
        Held += n;
        if (Held > Peak) Peak = Held;
    }
    void Sub(std::size_t n) { Held -= n; }
};

// A standard allocator that counts what it hands out, so that every
// container of a store adds to the store's own count.
template <class T> struct TCountedAllocator
{
    using value_type = T;
    TByteCount* Count;
    explicit TCountedAllocator(TByteCount* count) : Count(count) {}
    template <class U> TCountedAllocator(const TCountedAllocator<U>& other) : Count(other.Count) {}
    T* allocate(std::size_t n)
    {
        T* p = std::allocator<T>().allocate(n);
        Count->Add(n * sizeof(T));
        return p;
    }
    void deallocate(T* p, std::size_t n)
    {
        std::allocator<T>().deallocate(p, n);
        Count->Sub(n * sizeof(T));
    }
    template <class U> bool operator==(const TCountedAllocator<U>& other) const
    {
        return Count == other.Count;
    }
};

// Item storage. Charts that share data hold the same store, so an append
// through any of them is seen by all at once.
//
// Items live in slots; item i is in slot head + i. A slot keeps the item's
// first point and the number of its other fields in a table of their
// distinct values (which a line run shares, so that it costs its points and
// that number). A second point is kept only for chunks of slots where some
// item has one. Slots come in chunks allocated as the list grows and freed
// as the front passes them, so the list is never copied to grow and a long
// fill holds little more than its final size.
//
// A live chart appends at the end and drops the first item on every sample:
// dropping moves the head, and the slot numbers start again from the first
// chunk in use once they pass the capacity and its headroom. Extents of
// blocks of slots are kept in a tree, refreshed lazily where items changed,
// so that the extent of the whole list and the lowest and highest point of a
// stretch of a line run cost O(log n) instead of a pass over the list.
class TDataStore
{
  public:
    TDataStore();
    ~TDataStore();
    TDataStore(const TDataStore&) = delete;
    TDataStore& operator=(const TDataStore&) = delete;

    // The whole item, assembled.
    TDataItem operator[](int index) const;
    double X(int index) const { return PointAt(head_ + index).X; }
    double Y(int index) const { return PointAt(head_ + index).Y; }
    // Asks the processor to start loading item `index`'s point, for a reader
    // that knows which items it will visit far apart in a long list.
    void Prefetch(int index) const { __builtin_prefetch(&PointAt(head_ + index)); }
    // Replaces item `index` (ignored outside the list); its extent is
    // looked at again when needed.
    void Set(int index, const TDataItem& item);
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    // Items dropped from the front of the list (Remove(0)) so far: item
    // `index` is item number Dropped() + index for as long as Edits() stays
    // the same, which counts every other change to items already in the
    // list (one replaced, one removed from inside, the list cleared).
    std::uint64_t Dropped() const { return dropped_; }
    std::uint64_t Edits() const { return edits_; }

    // Grows the capacity by `step` slots when full and appends the item.
    void Append(int step, const TDataItem& item);
    void Remove(int index);
    void Clear();
    std::shared_ptr<TDataStore> Clone() const;

    // The extent search over all items: points strictly inside the limits, of
    // one layer or of all (layer 0); the result of a full scan in list order.
    void FindRange(int layer, double xLo, double yLo, double xHi, double yHi, double& minX, double& minY,
                   double& maxX, double& maxY) const;
    // Whether item `index` continues the line run of the item before it: both
    // line-to items of the same layer, class, colour, style and width, and X
    // not decreasing.
    bool ContinuesRun(int index) const;
    // The end of the line run that item `from` starts: the first index after
    // it that does not continue the run (Count() at the end of the list).
    int RunEnd(int from) const;
    // Lowest and highest Y (first point) of items first..last-1; false when a
    // NaN among their first points leaves no order (the caller then looks at
    // every item).
    bool RangeY(int first, int last, double& lowY, double& highY) const;

    // Bytes allocated for the list, its tables and its extent tree, and the
    // most allocated at any moment since the store was made.
    std::size_t HeldBytes() const { return bytes_.Held; }
    std::size_t PeakHeldBytes() const { return bytes_.Peak; }

  private:
    struct Point
    {
        double X, Y;
    };
    static constexpr int ChunkShift = 12; // chunks of 4096 slots
    static constexpr int ChunkSize = 1 << ChunkShift;
    static constexpr int ChunkMask = ChunkSize - 1;
    struct Chunk
    {
        Point* Second; // null, or a second point per slot (zero where none)
        Point Points[ChunkSize];
        std::uint32_t Shared[ChunkSize]; // index into shared_
    };
    const Point& PointAt(int slot) const { return chunks_[slot >> ChunkShift]->Points[slot & ChunkMask]; }
    std::uint32_t SharedAt(int slot) const { return chunks_[slot >> ChunkShift]->Shared[slot & ChunkMask]; }
    const TDataItem& FieldsAt(int slot) const { return shared_[SharedAt(slot)]; }
    Point SecondAt(int slot) const
    {
        const Chunk& c = *chunks_[slot >> ChunkShift];
        return c.Second ? c.Second[slot & ChunkMask] : Point{0, 0};
    }
    TDataItem ItemAt(int slot) const;
    // Makes room for writing `item` into `slot` (its chunk and a second
    // point), then writes it; the shared fields are taken by the caller.
    void PrepareSlot(int slot, const TDataItem& item);
    void WriteSlot(int slot, const TDataItem& item, std::uint32_t shared);
    void MoveSlot(int from, int to);
    void FreeChunk(int chunk);
    // The head moved by one: a chunk it left behind is freed.
    void HeadAdvanced();
    // Slot numbers at and above this start again from the first chunk in use.
    int SlotLimit() const;
    void Rebase();

    // The table of shared fields: one entry per distinct value, counted by
    // the slots that use it, found again by a hash of the fields.
    std::uint32_t Share(const TDataItem& item);
    void Unshare(std::uint32_t index);

    static constexpr int BlockShift = 5; // blocks of 32 slots
    static constexpr int BlockSize = 1 << BlockShift;
    // Groups of 8 slots inside a block keep only their lowest and highest
    // Y: a stretch of a run starts and ends anywhere in a block, and reading
    // up to 31 items at each end (cache misses in a long list) would cost
    // more than the tree saves.
    static constexpr int GroupShift = 3;
    static constexpr int GroupSize = 1 << GroupShift;
    struct GroupY
    {
        double Low, High; // both NaN: a NaN coordinate among the group's items
    };
    void SummariseGroups(int block) const;
    // Above the groups, the lowest and highest Y of each block and of each
    // page of 8 blocks, each level one array of neighbouring entries: a
    // pixel column's stretch of a long list then reads a few cache lines at
    // each of its ends, where the tree's nodes lie megabytes apart.
    static constexpr int PageShift = 8; // pages of 256 slots
    static constexpr int PageSize = 1 << PageShift;
    static GroupY MergeY(const GroupY& a, const GroupY& b);
    void SummariseBlockY(int block) const;
    void SummarisePage(int page) const;

    void Invalidate(int slot);
    void InvalidateAll() { allStale_ = true; }
    void Refresh() const;
    TItemSummary SummariseBlock(int block) const;
    bool SlotContinues(int slot) const;
    void ScanRange(int slotFrom, int slotTo, int layer, double xLo, double yLo, double xHi, double yHi,
                   TItemSummary& out) const;
    void Collect(int node, int nodeFirst, int nodeLast, int layer, double xLo, double yLo, double xHi,
                 double yHi, TItemSummary& out) const;
    int FirstBrokenBlock(int fromBlock, int lastBlock) const;
    void FreeGroups() const;

    template <class T> using Vector = std::vector<T, TCountedAllocator<T>>;

    // Declared first: every allocation below counts here, to the last.
    mutable TByteCount bytes_;

    Vector<Chunk*> chunks_; // chunk k holds slots k * ChunkSize ..; null once passed
    int head_ = 0;          // slot of item 0
    int count_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t edits_ = 0;
    int capacity_ = 0;

    Vector<TDataItem> shared_; // points zero
    Vector<std::uint32_t> users_;
    Vector<std::uint32_t> freeShared_;
    struct SharedIndex;
    std::unique_ptr<SharedIndex> sharedIndex_;
    std::uint32_t lastShared_ = 0;

    // Summaries: leaves_ = number of leaf places (a power of two), the tree
    // in tree_[1 .. 2 * leaves_ - 1], leaf of block b at leaves_ + b.
    mutable Vector<TItemSummary> tree_;
    mutable int leaves_ = 0;
    mutable bool allStale_ = true;
    mutable Vector<int> staleBlocks_;
    mutable Vector<std::uint8_t> blockStale_;
    // Per group of slots, written only for blocks holding items, so that the
    // spare room takes no memory.
    mutable GroupY* groups_ = nullptr;
    mutable GroupY* blockY_ = nullptr; // in the groups' allocation, after them
    mutable GroupY* pageY_ = nullptr;  // and after these
    mutable std::size_t groupBytes_ = 0;
};

} // namespace zyntra
