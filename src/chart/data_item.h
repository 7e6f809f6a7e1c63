#pragma once
// One drawing instruction of the chart's display list, and the shared storage
// that holds a list of them.
#include "base/scale_types.h"
#include "platform/graphics.h"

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
};

// Contiguous item storage. Charts that share data hold the same store, so an
// append through any of them is seen by all at once.
//
// A live chart appends at the end and drops the first item on every sample:
// the first item is dropped by moving a start offset, and the items move down
// only once the dropped slots make up a sixteenth of the storage. Extents of
// blocks of items are kept in a tree, refreshed lazily where items changed,
// so that the extent of the whole list and the lowest and highest point of a
// stretch of a line run cost O(log n) instead of a pass over the list.
class TDataStore
{
  public:
    const TDataItem* Items() const { return items_.get() + head_; }
    const TDataItem& operator[](int index) const { return items_[head_ + index]; }
    // An item to change in place; its extent is looked at again when needed.
    TDataItem& Edit(int index);
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }

    // Grows by `step` slots when full; returns the new (uninitialised) slot.
    TDataItem& Append(int step);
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
    // Lowest and highest Y of items first..last-1; false when a NaN among
    // them leaves no order (the caller then looks at every item).
    bool RangeY(int first, int last, double& lowY, double& highY) const;

  private:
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
    void Compact();

    // Slots are allocated without being initialised, so that slots not yet
    // used take no memory.
    struct FreeItems
    {
        void operator()(TDataItem* items) const;
    };
    using ItemBuffer = std::unique_ptr<TDataItem[], FreeItems>;
    static ItemBuffer AllocateItems(int count);

    ItemBuffer items_;
    int head_ = 0; // slot of item 0
    int count_ = 0;
    int capacity_ = 0;
    int storage_ = 0; // slots allocated; at least capacity_ and its headroom

    // Summaries: leaves_ = number of leaf places (a power of two), the tree
    // in tree_[1 .. 2 * leaves_ - 1], leaf of block b at leaves_ + b.
    mutable std::vector<TItemSummary> tree_;
    mutable int leaves_ = 0;
    mutable bool allStale_ = true;
    mutable std::vector<int> staleBlocks_;
    mutable std::vector<std::uint8_t> blockStale_;
    // Per group of slots, written only for blocks holding items, so that the
    // spare room takes no memory.
    struct FreeGroups
    {
        void operator()(GroupY* groups) const;
    };
    mutable std::unique_ptr<GroupY[], FreeGroups> groups_;
};

} // namespace zyntra
