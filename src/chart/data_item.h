#pragma once
// One drawing instruction of the chart's display list, and the shared storage
// that holds a list of them.
#include "base/scale_types.h"
#include "platform/graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// Contiguous item storage. Charts that share data hold the same store, so an
// append through any of them is seen by all at once.
class TDataStore
{
  public:
    TDataItem* Items() { return items_.get(); }
    const TDataItem* Items() const { return items_.get(); }
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }

    // Grows by `step` slots when full; returns the new (uninitialised) slot.
    TDataItem& Append(int step);
    void Remove(int index);
    void Clear();
    std::shared_ptr<TDataStore> Clone() const;

  private:
    std::unique_ptr<TDataItem[]> items_;
    int count_ = 0;
    int capacity_ = 0;
};

} // namespace zyntra
