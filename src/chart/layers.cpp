// Layers: the plot area, the world-to-pixel mapping, layer ranges and their
// coupling, isometric scaling, the rims and the preset layouts, and keeping
// the 32 axis components in step with their faces.
#include "chart/linavo.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zyntra {

namespace {

// Maps any layer number into 1..NumLayers, so 0 falls onto layer 1 and NumLayers+5 onto NumLayers.
// The accessors below therefore never index outside the arrays. MouseLayers, SetLayerRange and
// JoinLayer check ranges themselves instead of clamping.
int ClampLayer(int layer)
{
    return std::clamp(layer, 1, TCustomLinavo::NumLayers);
}

} // namespace

// ---------------------------------------------------------------- geometry

TRect TCustomLinavo::PlotArea() const
{
    // The right and bottom edges are the last pixel column and row of the plot, so they are
    // inclusive. For example, width 400 with rims 50 and 20 and no shadow gives right 380, and
    // PlotBitmapWidth gives 380-50+1 = 331.
    return {lRim_, tRim_, width_ - rRim_ - shadowWidth_, height_ - bRim_ - shadowWidth_};
}

int TCustomLinavo::PlotBitmapWidth() const
{
    // Drops to 0 when the rims and the shadow together take more than the control's width.
    return std::max(0, width_ - lRim_ - rRim_ - shadowWidth_ + 1);
}

int TCustomLinavo::PlotBitmapHeight() const
{
    return std::max(0, height_ - tRim_ - bRim_ - shadowWidth_ + 1);
}

TScaleChartGeometry TCustomLinavo::Geometry() const
{
    return {width_, height_, lRim_, rRim_, tRim_, bRim_, shadowWidth_};
}

TScalePropsHoriz& TCustomLinavo::ScaleX(int layer)
{
    return *scaleX_[ClampLayer(layer)];
}

TScalePropsVert& TCustomLinavo::ScaleY(int layer)
{
    return *scaleY_[ClampLayer(layer)];
}

const TScalePropsHoriz& TCustomLinavo::ScaleX(int layer) const
{
    return *scaleX_[ClampLayer(layer)];
}

const TScalePropsVert& TCustomLinavo::ScaleY(int layer) const
{
    return *scaleY_[ClampLayer(layer)];
}

TScale& TCustomLinavo::AxisX(int layer)
{
    return *axisX_[ClampLayer(layer)];
}

TScale& TCustomLinavo::AxisY(int layer)
{
    return *axisY_[ClampLayer(layer)];
}

bool TCustomLinavo::MouseLayers(int layer) const
{
    // Unlike the accessors, an out-of-range layer answers false here rather than being clamped.
    return layer >= 1 && layer <= NumLayers && mouseLayers_[layer];
}

// -------------------------------------------------------------- label room

bool TCustomLinavo::FitLabelRoom()
{
    // Starts from the rims the user set and only ever grows them. Only the left and right rims are
    // fitted. The result tells UpdateMapping whether the plot bitmap and the axes must follow.
    int left = lRimSet_, right = rRimSet_;
    if (labelRoom_) {
        // Measured in the axes' fonts on the frame bitmap, whatever canvas is
        // drawn on next: the screen and every picture get the same rims.
        Canvas& measure = frame_->GetCanvas();
        // LabelReach may change the canvas font, so the font is kept here and restored once all
        // layers are measured.
        const TFont keep = measure.Font();
        for (int n = 1; n <= NumLayers; ++n) {
            const TScalePropsVert& face = *scaleY_[n];
            if (!face.Visible()) continue;
            const int reach = axisY_[n]->LabelReach(measure);
            // A reach of zero or less asks for no room.
            if (reach <= 0) continue;
            // Two pixels to spare at the control's edge, as horizontal labels keep.
            const long long need = static_cast<long long>(face.ScalePos()) + reach + 2;
            if (face.ScaleType() == sctYR)
                left = static_cast<int>(std::clamp<long long>(need, left, 1 << 20));
            else
                right = static_cast<int>(std::clamp<long long>(need - shadowWidth_, right, 1 << 20));
        }
        measure.Font() = keep;
        // The plot keeps the 80 pixels SetBounds promises; past that a label
        // is left out by its axis rather than the plot squeezed away.
        const int spare = width_ - shadowWidth_ - 80 - lRimSet_ - rRimSet_;
        const int growLeft = left - lRimSet_, growRight = right - rRimSet_;
        if (spare <= 0) {
            left = lRimSet_;
            right = rRimSet_;
        } else if (growLeft + growRight > spare) {
            const int keptLeft = std::min(growLeft, spare);
            left = lRimSet_ + keptLeft;
            right = rRimSet_ + std::min(growRight, spare - keptLeft);
        }
    }
    // The rims are compared before being written, so an unchanged layout reports false and
    // UpdateMapping skips the resize.
    const bool changed = left != lRim_ || right != rRim_;
    lRim_ = left;
    rRim_ = right;
    return changed;
}

void TCustomLinavo::SetLabelRoom(bool value)
{
    // An unchanged value returns at once. A change passes false to GeometryChanged, so isometric y
    // ranges are not refitted for it.
    if (labelRoom_ == value) return;
    labelRoom_ = value;
    GeometryChanged(false);
}

// ----------------------------------------------------------------- mapping

void TCustomLinavo::UpdateMapping()
{
    // While loading, nothing is mapped; Loaded calls this again once loading ends.
    if (loading_) return;
    // The axes show the faces' ranges: mapped anew before their labels are
    // measured, as the layers map them below.
    for (int n = 1; n <= NumLayers; ++n) {
        axisX_[n]->RangeChanged();
        axisY_[n]->RangeChanged();
    }
    // The rims must be final before right and bottom are computed below, since a new label room
    // moves both the plot edge and the axes.
    if (FitLabelRoom()) {
        ResizePlotBitmap();
        SyncAllAxes();
    }
    const int right = width_ - rRim_ - shadowWidth_;
    const int bottom = height_ - bRim_ - shadowWidth_;
    for (int n = 1; n <= NumLayers; ++n) {
        const TScaleProps& fx = *scaleX_[n];
        const TScaleProps& fy = *scaleY_[n];
        // A logarithmic axis sends values it cannot place to its low end.
        mapX_[n].SetLowEnd(fx.RangeHigh() >= fx.RangeLow() ? 0 : width_);
        mapY_[n].SetLowEnd(fy.RangeHigh() >= fy.RangeLow() ? height_ : 0);
        // An unmappable range keeps the previous mapping.
        if (right - lRim_ <= 0)
            mapX_[n].SetConstant(width_ / 2.0);
        else
            mapX_[n].SetRange(fx.RangeLow(), fx.RangeHigh(), fx.Logarithmic(), lRim_, right);
        if (bottom - tRim_ <= 0)
            mapY_[n].SetConstant(height_ / 2.0);
        else
            mapY_[n].SetRange(fy.RangeLow(), fy.RangeHigh(), fy.Logarithmic(), bottom, tRim_);
    }
}

void TCustomLinavo::WorldToPixel(int layer, double x, double y, int& px, int& py) const
{
    const int n = ClampLayer(layer);
    px = mapX_[n].Pixel(x);
    py = mapY_[n].Pixel(y);
}

TPoint TCustomLinavo::WorldToPixel(int layer, double x, double y) const
{
    TPoint p;
    WorldToPixel(layer, x, y, p.X, p.Y);
    return p;
}

void TCustomLinavo::PixelToWorld(int layer, int px, int py, double& x, double& y) const
{
    const int n = ClampLayer(layer);
    const auto invert = [](const TScaleMap& m, int pixel, const TScaleProps& face) -> double {
        // A zero factor means the map was set constant. A logarithmic range with positive ends
        // answers its geometric middle, so 1..100 gives 10. Any other range answers its arithmetic
        // middle, so 0..10 gives 5.
        if (m.Factor() == 0) {
            // No room to map: the middle of the range.
            const double lo = face.RangeLow(), hi = face.RangeHigh();
            return m.Logarithmic() && lo > 0 && hi > 0 ? std::sqrt(lo * hi) : (lo + hi) / 2;
        }
        return m.Value(pixel);
    };
    x = invert(mapX_[n], px, *scaleX_[n]);
    y = invert(mapY_[n], py, *scaleY_[n]);
}

// ------------------------------------------------------------ layer ranges

void TCustomLinavo::SyncAxis(int layer, bool xAxis)
{
    // The layer is not clamped, so callers must pass 1..NumLayers. The face's settings are copied
    // first, then the axis is laid along the current margins.
    const TScaleChartGeometry geo = Geometry();
    TScale& axis = xAxis ? *axisX_[layer] : *axisY_[layer];
    const TScaleProps& face = xAxis ? static_cast<const TScaleProps&>(*scaleX_[layer])
                                    : static_cast<const TScaleProps&>(*scaleY_[layer]);
    CopyFaceToAxis(face, axis, geo);
    SetAxisAlongMargins(axis, geo);
}

void TCustomLinavo::SyncAllAxes()
{
    for (int n = 1; n <= NumLayers; ++n) {
        // Each axis spans the whole control, whatever side it draws on.
        axisX_[n]->SetBounds(0, 0, width_, height_);
        axisY_[n]->SetBounds(0, 0, width_, height_);
        SyncAxis(n, true);
        SyncAxis(n, false);
    }
}

void TCustomLinavo::StoreLayerRange(int layer, double xLow, double yLow, double xHigh, double yHigh)
{
    // The faces hold the one range of each axis; the chart maps it here, so
    // the faces need not report it back.
    scaleX_[layer]->SetRange(xLow, xHigh, false);
    // UpdateMapping runs after every stored layer, remapping all layers each time.
    scaleY_[layer]->SetRange(yLow, yHigh, false);
    UpdateMapping();
}

void TCustomLinavo::ApplyLayerRange(int layer, double xLow, double yLow, double xHigh, double yHigh)
{
    // Paired with ResumePainting at the end, so storing the leader and every follower paints at
    // most once.
    SuspendPainting();
    // A follower cannot move by itself.
    if (joint_.x_[layer] != layer) {
        xLow = scaleX_[layer]->RangeLow();
        xHigh = scaleX_[layer]->RangeHigh();
    }
    if (joint_.y_[layer] != layer) {
        yLow = scaleY_[layer]->RangeLow();
        yHigh = scaleY_[layer]->RangeHigh();
    }
    StoreLayerRange(layer, xLow, yLow, xHigh, yHigh);
    // Every layer that follows this one on either axis takes both ranges from its own leaders. An
    // axis it does not share keeps the range of its own leader, which may be itself. JoinLayer
    // forbids chains, so one pass reaches all followers.
    for (int i = 1; i <= NumLayers; ++i) {
        if (i == layer || (joint_.x_[i] != layer && joint_.y_[i] != layer)) continue;
        const TScaleProps& lx = *scaleX_[joint_.x_[i]];
        const TScaleProps& ly = *scaleY_[joint_.y_[i]];
        StoreLayerRange(i, lx.RangeLow(), ly.RangeLow(), lx.RangeHigh(), ly.RangeHigh());
    }
    ResumePainting();
}

void TCustomLinavo::SetLayerRange(int layer, long double xLow, long double yLow, long double xHigh,
                                  long double yHigh)
{
    // Layer 0 means every layer; a negative or too large number does nothing.
    if (layer < 0 || layer > NumLayers) return;
    const int first = layer == 0 ? 1 : layer;
    const int last = layer == 0 ? NumLayers : layer;
    const long double pw = width_ - lRim_ - rRim_ - shadowWidth_ + 1;
    const long double ph = height_ - tRim_ - bRim_ - shadowWidth_ + 1;
    for (int n = first; n <= last; ++n) {
        long double xl = xLow, yl = yLow, xh = xHigh, yh = yHigh;
        // A zero-width range is widened by MinRange around its value, so 5..5 with MinRange 2
        // becomes 4..6.
        if (xl == xh) {
            xl -= scaleX_[n]->MinRange() / 2;
            xh += scaleX_[n]->MinRange() / 2;
        }
        if (yl == yh) {
            yl -= scaleY_[n]->MinRange() / 2;
            yh += scaleY_[n]->MinRange() / 2;
        }
        // The requested y high is replaced. For example, x 0..100 on a 400×200 plot with aspect
        // 1:1 gives yh = yl + 100·200/400 = yl + 50.
        if (isometric_ && pw > 0 && ph > 0 && aspectX_ > 0)
            yh = yl + (xh - xl) * ph / pw * aspectY_ / aspectX_;
        ApplyLayerRange(n, static_cast<double>(xl), static_cast<double>(yl), static_cast<double>(xh),
                        static_cast<double>(yh));
    }
    // Painting is decided once, after all layers are applied.
    if (autoRedraw_ || designing_) Paint();
}

void TCustomLinavo::FaceChanged()
{
    // A positive muteFaces_ silences face changes during batch edits such as SetStandardLayout.
    // Each layer's own range is then reapplied, so followers pick up their leaders' ranges.
    if (muteFaces_ > 0 || loading_) return;
    SuspendPainting();
    SyncAllAxes();
    for (int n = 1; n <= NumLayers; ++n) {
        ApplyLayerRange(n, scaleX_[n]->RangeLow(), scaleY_[n]->RangeLow(), scaleX_[n]->RangeHigh(),
                        scaleY_[n]->RangeHigh());
    }
    ResumePainting();
}

// ----------------------------------------------------------------- coupling

void TCustomLinavo::JoinLayer(int layer, int destination, bool xTable)
{
    auto& table = xTable ? joint_.x_ : joint_.y_;
    // Checks run before anything is written, so a throw leaves the table unchanged.
    if (layer < 1 || layer > NumLayers)
        throw EVexoLinavoError("Layer " + std::to_string(layer) + " is out of range");
    if (destination < 1 || destination > NumLayers)
        throw EVexoLinavoError("Destination layer " + std::to_string(destination) + " is out of range");
    // Joining a layer to itself cuts it loose again.
    if (destination == layer) {
        table[layer] = layer;
        return;
    }
    // Joins are one level deep. After 2→1, a request 3→2 throws because 2 is joined, and 1→4
    // throws because 2 follows 1.
    if (table[destination] != destination)
        throw EVexoLinavoError("Destination layer " + std::to_string(destination) + " is already joined");
    std::string followers;
    for (int i = 1; i <= NumLayers; ++i) {
        if (i != layer && table[i] == layer) followers += (followers.empty() ? "" : ", ") + std::to_string(i);
    }
    if (!followers.empty()) {
        throw EVexoLinavoError("Layer " + std::to_string(layer) + " is joined by other layers (" + followers +
                               ")");
    }
    table[layer] = destination;
    TScaleProps& mine = xTable ? static_cast<TScaleProps&>(*scaleX_[layer]) : *scaleY_[layer];
    const TScaleProps& lead =
        xTable ? static_cast<const TScaleProps&>(*scaleX_[destination]) : *scaleY_[destination];
    // The follower takes its leader's range on the joined axis at once.
    mine.SetRange(lead.RangeLow(), lead.RangeHigh(), false);
    UpdateMapping();
    RepaintIfAuto();
}

void TCustomLinavo::SetJointLayers(const TJointLayers& value)
{
    // Copies the tables without the checks JoinLayer makes. Followers keep their current ranges
    // until their leader's range is next applied.
    joint_.Assign(value);
    RepaintIfAuto();
}

// ------------------------------------------------- rims, size and isometric

void TCustomLinavo::MakeIsometric()
{
    // Keeps each y low end and derives the y high end from the x width. Mapping and axes are left
    // to the callers.
    const long double pw = width_ - lRim_ - rRim_ - shadowWidth_ + 1;
    const long double ph = height_ - tRim_ - bRim_ - shadowWidth_ + 1;
    if (pw <= 0 || ph <= 0 || aspectX_ <= 0) return;
    for (int n = 1; n <= NumLayers; ++n) {
        const long double xw = scaleX_[n]->RangeHigh() - static_cast<long double>(scaleX_[n]->RangeLow());
        TScaleProps& y = *scaleY_[n];
        y.SetRange(y.RangeLow(), static_cast<double>(y.RangeLow() + xw * ph / pw * aspectY_ / aspectX_),
                   false);
    }
}

void TCustomLinavo::SetIsometric(bool value)
{
    isometric_ = value;
    // Turning isometric off keeps the current ranges.
    if (!value) return;
    MakeIsometric();
    SyncAllAxes();
    UpdateMapping();
    RepaintIfAuto();
}

void TCustomLinavo::GeometryChanged(bool isometricStep)
{
    // The bitmap is resized first. The refit uses the plot size, and UpdateMapping may widen the
    // rims again and re-sync the axes.
    ResizePlotBitmap();
    if (isometric_ && isometricStep) MakeIsometric();
    SyncAllAxes();
    UpdateMapping();
    RepaintIfAuto();
}

void TCustomLinavo::SetLRim(int value)
{
    // Both copies are written, since FitLabelRoom grows the current rim from the set one.
    lRim_ = lRimSet_ = value;
    GeometryChanged(true);
}

void TCustomLinavo::SetRRim(int value)
{
    rRim_ = rRimSet_ = value;
    GeometryChanged(true);
}

void TCustomLinavo::SetTRim(int value)
{
    // Top and bottom rims have no set copy, because label room never changes them.
    tRim_ = value;
    GeometryChanged(true);
}

void TCustomLinavo::SetBRim(int value)
{
    bRim_ = value;
    GeometryChanged(true);
}

void TCustomLinavo::SetShadowWidth(int value)
{
    // The shadow width is kept within 0..32 pixels.
    shadowWidth_ = std::clamp(value, 0, 32);
    GeometryChanged(false);
}

// ------------------------------------------------------------------ presets

namespace {

// One entry per axis of layers 1..4 in a preset.
struct AxisPreset
{
    bool Visible;
    bool FarSide; // x: top, y: right
    int ScalePos;
    int CapX, CapY;
    TAlignment Align;
    TScaleUnitAnchor Anchor;
};

struct LayoutPreset
{
    int L, R, T, B;
    int CapX, CapY;
    TAlignment CapAlign;
    TCaptionAnchorHoriz CapAnchor;
    AxisPreset X[4];
    AxisPreset Y[4];
};

// Hidden presets still set caption positions, so showing such an axis later finds them in place.
constexpr AxisPreset HiddenX{false, false, 0, 10, 100, taCenter, uaSclCenter};
constexpr AxisPreset HiddenY{false, false, 0, 10, 100, taRightJustify, uaSclTopLft};
constexpr AxisPreset BottomX{true, false, 0, 0, 22, taCenter, uaSclCenter};
constexpr AxisPreset LeftY(int pos, int capY, TAlignment a)
{
    return {true, false, pos, 0, capY, a, uaSclTopLft};
}

const LayoutPreset& Preset(TlvLayout layout)
{
    // Entries are indexed by the TlvLayout value, so their order must follow the named layouts.
    static const LayoutPreset presets[] = {
        // lvl_X1Bottom_Y1Left
        {50,
         20,
         20,
         40,
         0,
         -16,
         taRightJustify,
         cahChartRight,
         {BottomX, HiddenX, HiddenX, HiddenX},
         {LeftY(0, -16, taLeftJustify), HiddenY, HiddenY, HiddenY}},
        // lvl_X1Bottom_Y2Left
        {100,
         20,
         24,
         40,
         0,
         -16,
         taRightJustify,
         cahChartRight,
         {BottomX, HiddenX, HiddenX, HiddenX},
         {LeftY(0, -23, taRightJustify), LeftY(50, -23, taRightJustify), HiddenY, HiddenY}},
        // lvl_X1Bottom_Y3Left
        {150,
         20,
         24,
         40,
         0,
         -16,
         taRightJustify,
         cahChartRight,
         {BottomX, HiddenX, HiddenX, HiddenX},
         {LeftY(0, -23, taRightJustify), LeftY(50, -23, taRightJustify), LeftY(100, -23, taRightJustify),
          HiddenY}},
        // lvl_X1Bottom_Y4Left
        {200,
         20,
         24,
         40,
         0,
         -16,
         taRightJustify,
         cahChartRight,
         {BottomX, HiddenX, HiddenX, HiddenX},
         {LeftY(0, -23, taRightJustify), LeftY(50, -23, taRightJustify), LeftY(100, -23, taRightJustify),
          LeftY(150, -23, taRightJustify)}},
        // lvl_X1Bottom_Y2Both
        {50,
         50,
         24,
         40,
         0,
         -20,
         taCenter,
         cahChartCenter,
         {BottomX, HiddenX, HiddenX, HiddenX},
         {LeftY(0, -23, taRightJustify),
          {true, true, 0, 0, -23, taLeftJustify, uaSclTopLft},
          HiddenY,
          HiddenY}},
        // lvl_X2Bottom_Y2Left
        {100,
         20,
         24,
         70,
         0,
         -16,
         taRightJustify,
         cahChartRight,
         {{true, false, 0, -20, 7, taRightJustify, uaSclTopLft},
          {true, false, 30, -20, 7, taRightJustify, uaSclTopLft},
          HiddenX,
          HiddenX},
         {LeftY(0, -23, taRightJustify), LeftY(50, -23, taRightJustify), HiddenY, HiddenY}},
        // lvl_X2Both_Y2Both
        {50,
         50,
         48,
         40,
         0,
         -46,
         taCenter,
         cahChartCenter,
         {{true, false, 0, -20, 7, taRightJustify, uaSclTopLft},
          {true, true, 0, -20, -24, taRightJustify, uaSclTopLft},
          HiddenX,
          HiddenX},
         {LeftY(0, -40, taRightJustify),
          {true, true, 0, 0, -40, taLeftJustify, uaSclTopLft},
          {false, false, 0, 0, -23, taRightJustify, uaSclTopLft},
          {false, false, 0, 0, -23, taRightJustify, uaSclTopLft}}},
    };
    const int index = static_cast<int>(layout);
    // Seven entries. A layout value outside 0..6 falls back to the first preset.
    return presets[index >= 0 && index < 7 ? index : 0];
}

void ApplyAxisPreset(TScaleProps& face, const AxisPreset& p, bool xAxis)
{
    // Near-side x takes sctXT and far-side x takes sctXB; near-side y takes sctYR and far-side y
    // takes sctYL.
    face.SetScaleType(xAxis ? (p.FarSide ? sctXB : sctXT) : (p.FarSide ? sctYL : sctYR));
    face.SetScalePos(p.ScalePos);
    face.SetCaptionPosX(p.CapX);
    face.SetCaptionPosY(p.CapY);
    face.SetCaptionAlignment(p.Align);
    face.SetCaptionAnchor(p.Anchor);
    face.SetVisible(p.Visible);
}

} // namespace

void TCustomLinavo::SetStandardLayout(TlvLayout value)
{
    const LayoutPreset& p = Preset(value);
    SuspendPainting();
    // Rims are written directly. The resize, sync and mapping at the end do what GeometryChanged
    // would, without an isometric refit or an immediate repaint.
    lRim_ = lRimSet_ = p.L;
    rRim_ = rRimSet_ = p.R;
    tRim_ = p.T;
    bRim_ = p.B;
    captionPosX_ = p.CapX;
    captionPosY_ = p.CapY;
    captionAlignment_ = p.CapAlign;
    captionAnchorHoriz_ = p.CapAnchor;
    captionAnchorVert_ = cavChartTop;
    // While muteFaces_ is raised, each preset setter does not run FaceChanged. The axes are synced
    // once below instead.
    ++muteFaces_;
    for (int n = 1; n <= NumLayers; ++n) {
        if (n <= 4) {
            ApplyAxisPreset(*scaleX_[n], p.X[n - 1], true);
            ApplyAxisPreset(*scaleY_[n], p.Y[n - 1], false);
        } else {
            // Layers past the fourth have no preset and are hidden.
            scaleX_[n]->SetVisible(false);
            scaleY_[n]->SetVisible(false);
        }
    }
    --muteFaces_;
    ResizePlotBitmap();
    SyncAllAxes();
    UpdateMapping();
    ResumePainting();
}

int TCustomLinavo::ControlPixel(long double value)
{
    // The long double is narrowed to double before rounding, so precision beyond double is lost.
    return RoundTiesEven(static_cast<double>(value));
}

} // namespace zyntra
