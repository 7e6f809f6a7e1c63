// The display list: appending, removing and clearing items, the extent of
// the data, the item defaults and the sharing of one list between charts.
#include "chart/linavo.h"
#include "platform/dialogs.h"

#include <algorithm>

namespace zyntra {

void TCustomLinavo::SetAllocSize(int value)
{
    // Values outside 1..1000000 are ignored and the old growth step stays.
    if (value >= 1 && value <= 1000000) allocSize_ = value;
}

void TCustomLinavo::SetClassDefault(std::uint8_t value)
{
    // 255 is refused as a default class and leaves the setting unchanged.
    if (value != 255) classDefault_ = value;
}

void TCustomLinavo::SetCurrentLayer(int layer)
{
    if (layer >= 1 && layer <= NumLayers) currentLayer_ = layer;
}

bool TCustomLinavo::ClassVisible(int itemClass) const
{
    return itemClass >= 0 && itemClass <= 255 && classVisible_[itemClass];
}

void TCustomLinavo::SetClassVisible(int itemClass, bool visible)
{
    // An unchanged value returns early, so no repaint follows.
    if (itemClass < 0 || itemClass > 255 || classVisible_[itemClass] == visible) return;
    classVisible_[itemClass] = visible;
    RepaintIfAuto();
}

bool TCustomLinavo::LayerVisible(int layer) const
{
    return layer >= 1 && layer <= NumLayers && layerVisible_[layer];
}

void TCustomLinavo::SetLayerVisible(int layer, bool visible)
{
    if (layer < 1 || layer > NumLayers || layerVisible_[layer] == visible) return;
    layerVisible_[layer] = visible;
    RepaintIfAuto();
}

// Every added item starts from these chart defaults; the Add methods then set only their kind's
// own fields.
TDataItem TCustomLinavo::NewItem(std::uint8_t kind) const
{
    TDataItem item;
    item.Kind = kind;
    item.Layer = currentLayer_;
    item.ItemClass = classDefault_;
    item.Color = dataColor_;
    item.FillColor = fillColor_;
    item.PenStyle = penStyle_;
    item.LineWidth = lineWidth_;
    return item;
}

TDataItem TCustomLinavo::PointsItem(std::uint8_t kind, double x1, double y1, double x2, double y2) const
{
    TDataItem it = NewItem(kind);
    it.X = x1;
    it.Y = y1;
    it.X2 = x2;
    it.Y2 = y2;
    return it;
}

void TCustomLinavo::AddItem(const TDataItem& item)
{
    // allocSize_ is the step by which the store's capacity grows when it is full.
    store_->Append(allocSize_, item);
}

void TCustomLinavo::MoveToPoint(double x, double y)
{
    AddItem(PointsItem(ikMoveTo, x, y));
}

void TCustomLinavo::LineToPoint(double x, double y)
{
    AddItem(PointsItem(ikLineTo, x, y));
}

void TCustomLinavo::AddMark(double x, double y, int markType, int printSize)
{
    TDataItem it = PointsItem(ikMark, x, y);
    // Out-of-range mark types are clamped to fit the one-byte field.
    it.MarkType = static_cast<std::uint8_t>(std::clamp(markType, 0, 255));
    it.Size = printSize;
    AddItem(it);
}

void TCustomLinavo::AddLine(double x1, double y1, double x2, double y2)
{
    AddItem(PointsItem(ikLine, x1, y1, x2, y2));
}

void TCustomLinavo::AddRect(double x1, double y1, double x2, double y2, bool transparent)
{
    TDataItem it = PointsItem(ikRect, x1, y1, x2, y2);
    it.Transparent = transparent;
    AddItem(it);
}

void TCustomLinavo::AddBox(double x1, double y1, double x2, double y2, TFrameStyle frame, TColor edge1,
                           TColor edge2)
{
    TDataItem it = PointsItem(ikBox, x1, y1, x2, y2);
    it.FrameStyle = frame;
    it.EdgeColor1 = edge1;
    it.EdgeColor2 = edge2;
    AddItem(it);
}

void TCustomLinavo::AddBar3D(double x1, double y1, double x2, double y2, int angle, int depth)
{
    TDataItem it = PointsItem(ikBar3D, x1, y1, x2, y2);
    it.Size = angle;
    it.Depth = depth;
    AddItem(it);
}

void TCustomLinavo::AddText(double x, double y, const std::string& text, int size)
{
    TDataItem it = PointsItem(ikText, x, y);
    // TItemText keeps at most 17 characters, so longer text is cut.
    it.Text = text;
    it.Size = size;
    AddItem(it);
}

void TCustomLinavo::AddEllipse(double x, double y, double halfWidth, double halfHeight, bool transparent)
{
    TDataItem it = PointsItem(ikEllipse, x, y, halfWidth, halfHeight);
    it.Transparent = transparent;
    AddItem(it);
}

void TCustomLinavo::MoveRelative(double dx, double dy)
{
    // Relative items hold pixel offsets, which the extent search leaves out.
    AddItem(PointsItem(ikMoveRel, dx, dy));
}

void TCustomLinavo::LineRelative(double dx, double dy)
{
    AddItem(PointsItem(ikLineRel, dx, dy));
}

void TCustomLinavo::AddArrow(double x1, double y1, double x2, double y2, int headLength, bool open)
{
    TDataItem it = PointsItem(ikArrow, x1, y1, x2, y2);
    it.Size = headLength;
    // An open arrow head is kept in the Transparent field.
    it.Transparent = open;
    AddItem(it);
}

void TCustomLinavo::RemoveItem(int index)
{
    // Indices outside the list are ignored by the store.
    store_->Remove(index);
}

void TCustomLinavo::ClearData()
{
    // The next fast redraw starts from an empty plot.
    ResizePlotBitmap();
    // The plot is cleared before the store, so the bitmap never shows items that are already gone.
    PaintPlotBackground(plot_->GetCanvas(), 0, 0);
    store_->Clear();
}

void TCustomLinavo::FindDataRange(int layer, double& minX, double xLo, double yLo, double xHi, double yHi,
                                  double& minY, double& maxX, double& maxY) const
{
    // The caller's argument order differs from the store's; each value is passed to the parameter
    // of the same name.
    store_->FindRange(layer, xLo, yLo, xHi, yHi, minX, minY, maxX, maxY);
}

// ------------------------------------------------------------- data sharing

TCustomLinavo* TCustomLinavo::DataUsers(int index) const
{
    // Out-of-range indices give null instead of reading past the user count.
    return index >= 0 && index < dataUserCount_ ? users_[index] : nullptr;
}

void TCustomLinavo::SetUseDataOf(TCustomLinavo* chart)
{
    if (chart == this) {
        AppDialogs().ShowMessage("Linavo: Cannot share data with myself");
        return;
    }
    // A chart whose own data is used by others may not switch to another list, because its users
    // would be left on its old store.
    if (dataUserCount_ > 0) {
        AppDialogs().ShowMessage("Linavo: Cannot use foreign data. Other Linavos are using my own data.");
        return;
    }
    // Naming the current owner again changes nothing.
    if (chart == owner_) return;
    if (!chart) {
        LeaveOwner();
        RepaintIfAuto();
        return;
    }
    // Sharing always goes to the chart that owns the list, never to a fellow user, so there is
    // only one level of sharing.
    TCustomLinavo* target = chart->owner_ ? chart->owner_ : chart;
    // Naming a fellow user of the current owner changes nothing either.
    if (target == owner_) return;
    if (target->dataUserCount_ >= MaxDataUsers) {
        AppDialogs().ShowMessage("Linavo: Max. number of data shares exceeded");
        return;
    }
    // The chart first turns its shown items into its own copy, then replaces that with the
    // target's store.
    LeaveOwner();
    owner_ = target;
    store_ = target->store_;
    // The user is recorded with its owner so that DetachUsers can later give it a copy of its own.
    target->users_[target->dataUserCount_++] = this;
    RepaintIfAuto();
}

void TCustomLinavo::RemoveFromOwner()
{
    if (!owner_) return;
    auto& list = owner_->users_;
    const auto end = list.begin() + owner_->dataUserCount_;
    const auto it = std::find(list.begin(), end, this);
    if (it != end) {
        // Later users move down one place, so the first dataUserCount_ entries stay packed, and
        // the freed last entry is nulled.
        std::copy(it + 1, end, it);
        list[--owner_->dataUserCount_] = nullptr;
    }
    owner_ = nullptr;
}

void TCustomLinavo::LeaveOwner()
{
    if (!owner_) return;
    RemoveFromOwner();
    // The items shown at this moment become this chart's own list.
    store_ = store_->Clone();
}

void TCustomLinavo::DetachUsers()
{
    // Each user gets its own copy of the current items and forgets its owner, and the owner's user
    // list ends empty.
    for (int i = 0; i < dataUserCount_; ++i) {
        TCustomLinavo* user = users_[i];
        user->owner_ = nullptr;
        user->store_ = store_->Clone();
        users_[i] = nullptr;
    }
    dataUserCount_ = 0;
}

} // namespace zyntra
