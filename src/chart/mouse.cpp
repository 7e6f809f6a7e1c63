// Mouse interaction: zoom windows, pan and zoom drags, dragging crosshairs
// and text labels, the mode cursors, and the pointer reported in world
// coordinates. The host feeds press, move, release, leave and double click.
#include "chart/linavo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace zyntra {

namespace {

bool IsDragMode(TMouseActMode mode)
{
    switch (mode) {
    case maPan:
    case maPanHoriz:
    case maPanVert:
    case maZoomDrag:
    case maDragCrossH:
    case maDragLabel:
        return true;
    default:
        return false;
    }
}

bool IsZoomWindowMode(TMouseActMode mode)
{
    return mode == maZoomWind || mode == maZoomWindPos;
}

// A squared pixel distance held exactly: one coordinate difference may take
// 32 bits, its square 64, the sum of two squares 65, more than a double (or
// a 64-bit integer) holds without rounding.
struct SquaredDistance
{
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    static std::uint64_t Square(long long a, long long b)
    {
        const std::uint64_t d = a > b ? static_cast<std::uint64_t>(a - b) : static_cast<std::uint64_t>(b - a);
        return d * d; // d < 2^32, so the square fits
    }
    SquaredDistance& operator+=(std::uint64_t v)
    {
        low += v;
        if (low < v) ++high;
        return *this;
    }
    friend bool operator<(const SquaredDistance& a, const SquaredDistance& b)
    {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
};

// Picks the candidate with the strictly smallest distance, so that ties keep
// the first one offered; with no candidate the default stays.
class NearestPick
{
  public:
    explicit NearestPick(int fallback) : chosen_(fallback) {}
    void Offer(int number, const SquaredDistance& d)
    {
        if (!any_ || d < best_) {
            best_ = d;
            chosen_ = number;
            any_ = true;
        }
    }
    int Chosen() const { return chosen_; }

  private:
    SquaredDistance best_;
    bool any_ = false;
    int chosen_;
};

} // namespace

bool TCustomLinavo::InPlotArea(int x, int y) const
{
    return x >= lRim_ && x <= width_ - rRim_ - shadowWidth_ && y >= tRim_ &&
           y <= height_ - bRim_ - shadowWidth_;
}

void TCustomLinavo::ShowCursor(TChartCursor cursor)
{
    screenCursor_ = cursor;
    if (host_) host_->SetScreenCursor(cursor);
}

bool TCustomLinavo::ZoomWindowOutline(TPoint& start, TPoint& end) const
{
    start = zoomWindowStart_;
    end = zoomWindowEnd_;
    return zoomWindowActive_ && zoomOutlineShown_;
}

void TCustomLinavo::ApplyMouseRange(int layer, double xLow, double yLow, double xHigh, double yHigh)
{
    // A drag far beyond what a double holds (or a logarithmic axis whose range
    // touches zero) gives infinities or NaN: such a range would reach the
    // axes' tick layout, so the layer keeps the one it has.
    if (!std::isfinite(xLow) || !std::isfinite(yLow) || !std::isfinite(xHigh) || !std::isfinite(yHigh))
        return;
    ApplyLayerRange(layer, xLow, yLow, xHigh, yHigh);
}

// ------------------------------------------------------------- entry points

void TCustomLinavo::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
    wheelRun_ = false;
    // The middle button, or Shift with the left one, pans whatever the mouse
    // action is.
    if (!navPan_ && !zoomWindowActive_ && !dragActive_ &&
        (button == mbMiddle || (button == mbLeft && (shift & ssShift))) && InPlotArea(x, y)) {
        navPan_ = true;
        navPanButton_ = button;
        navPanMoved_ = false;
        PushView();
        dragStart_ = {x, y};
        dragStartRanges_ = CurrentView();
        return;
    }
    if (IsZoomWindowMode(mouseAction_) && !zoomWindowActive_ && button == mbLeft && InPlotArea(x, y)) {
        zoomWindowActive_ = true;
        zoomOutlineShown_ = false;
        zoomWindowStart_ = zoomWindowEnd_ = {x, y};
    }
}

void TCustomLinavo::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove) OnMouseMove(this, shift, x, y);

    if (navPan_) {
        const bool held = (shift & (navPanButton_ == mbMiddle ? ssMiddle : ssLeft)) != 0;
        if (!held) {
            // The release went elsewhere (outside the window).
            navPan_ = false;
        } else if (InPlotArea(x, y)) {
            navPanMoved_ = navPanMoved_ || x != dragStart_.X || y != dragStart_.Y;
            PanFromDragStart(x, y, true, true);
        }
    } else if (IsDragMode(mouseAction_)) {
        if (!(shift & ssLeft)) {
            dragActive_ = false;
        } else if (!dragActive_) {
            StartDrag(x, y);
            dragActive_ = true;
        } else {
            switch (mouseAction_) {
            case maPan:
            case maPanHoriz:
            case maPanVert:
                PanStep(x, y);
                break;
            case maZoomDrag:
                ZoomDragStep(x, y);
                break;
            case maDragCrossH:
                DragCrossHair(x, y);
                break;
            case maDragLabel:
                DragTextLabel(x, y);
                break;
            default:
                break;
            }
        }
    } else if (IsZoomWindowMode(mouseAction_) && zoomWindowActive_) {
        // Limited to the plot area: the cursor and the reported position
        // then stay on the window's corner.
        UpdateZoomWindow(x, y);
    }

    if (!InPlotArea(x, y) || mouseCursorFixed_) {
        ShowCursor(crChartNormal);
    } else {
        switch (mouseAction_) {
        case maNone:
            ShowCursor(crChartCross);
            break;
        case maPan:
        case maPanHoriz:
        case maPanVert:
            ShowCursor(crChartHand);
            break;
        case maZoomWind:
            ShowCursor(crChartZoomWind);
            break;
        case maZoomDrag:
            ShowCursor(crChartZoomDrag);
            break;
        case maZoomWindPos:
            ShowCursor(crChartZoomPos);
            break;
        case maDragCrossH:
        case maDragLabel:
            ShowCursor(crChartNormal);
            break;
        default:
            break; // the modes without an action leave the cursor alone
        }
    }

    if (OnMouseMoveInChart) {
        double wx, wy;
        PixelToWorld(currentLayer_, x, y, wx, wy);
        OnMouseMoveInChart(this, InPlotArea(x, y), shift, wx, wy);
    }
}

void TCustomLinavo::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
    if (navPan_ && button == navPanButton_) {
        navPan_ = false;
        // A click that did not move keeps no view to go back to.
        if (!navPanMoved_ && !viewHistory_.empty()) viewHistory_.pop_back();
        return;
    }
    // A drag ends at the next movement without the left button, not here.
    if (IsZoomWindowMode(mouseAction_) && zoomWindowActive_) FinishZoomWindow(button);
}

void TCustomLinavo::DblClick()
{
    if (OnDblClick) OnDblClick(this);
}

void TCustomLinavo::MouseLeave()
{
    ShowCursor(crChartNormal);
    if (OnMouseLeave) OnMouseLeave(this);
}

// ------------------------------------------------------------------- drags

void TCustomLinavo::StartDrag(int x, int y)
{
    if (mouseAction_ != maDragCrossH && mouseAction_ != maDragLabel) PushView();
    dragStart_ = {x, y};
    for (int n = 1; n <= NumLayers; ++n)
        dragStartRanges_[n] = {scaleX_[n]->RangeLow(), scaleY_[n]->RangeLow(), scaleX_[n]->RangeHigh(),
                               scaleY_[n]->RangeHigh()};
    if (mouseAction_ == maDragCrossH) PickCrossHair(x, y);
    if (mouseAction_ == maDragLabel) PickTextLabel(x, y);
}

void TCustomLinavo::PanStep(int x, int y)
{
    // Outside the plot the step is skipped; back inside, the drag goes on
    // from where it started.
    if (!InPlotArea(x, y)) return;
    PanFromDragStart(x, y, mouseAction_ != maPanVert, mouseAction_ != maPanHoriz);
}

void TCustomLinavo::ZoomDragStep(int x, int y)
{
    if (!InPlotArea(x, y)) return;
    SuspendPainting();
    // Against the whole control, not the plot: a drag across the control
    // zooms by at most a factor of two.
    const double fx = 1 - static_cast<double>(x - dragStart_.X) / width_;
    const double fy = isometric_ ? fx : 1 + static_cast<double>(y - dragStart_.Y) / height_;
    for (int n = 1; n <= NumLayers; ++n) {
        if (!mouseLayers_[n]) continue;
        const TLayerRanges& s = dragStartRanges_[n];
        // The midpoint is linear also on a logarithmic axis.
        const double cx = (s.xHigh + s.xLow) / 2, hx = (s.xHigh - s.xLow) * fx / 2;
        const double cy = (s.yHigh + s.yLow) / 2, hy = (s.yHigh - s.yLow) * fy / 2;
        ApplyMouseRange(n, cx - hx, cy - hy, cx + hx, cy + hy);
    }
    ResumePainting();
    if (OnZoomPan) OnZoomPan(this);
}

void TCustomLinavo::PickCrossHair(int x, int y)
{
    // No distance limit: the nearest visible line wherever the press was;
    // with every crosshair off, crosshair 1.
    NearestPick pick(1);
    for (int i = 1; i <= NumCrossHairs; ++i) {
        const TCrossHair& ch = *crossHairs_[i];
        const TPoint p = WorldToPixel(ch.Layer(), ch.PosX(), ch.PosY());
        if (ch.ShowsVertical()) pick.Offer(i, SquaredDistance{} += SquaredDistance::Square(p.X, x));
        if (ch.ShowsHorizontal()) pick.Offer(i, SquaredDistance{} += SquaredDistance::Square(p.Y, y));
    }
    activeCrossHair_ = pick.Chosen();
}

void TCustomLinavo::PickTextLabel(int x, int y)
{
    NearestPick pick(1);
    for (int i = 1; i <= NumTextLabels; ++i) {
        const TTextLabel& label = *textLabels_[i];
        if (label.Mode() == tlOff) continue;
        const TPoint p = label.AttachToData()
                             ? WorldToPixel(label.Layer(), label.PosX(), label.PosY())
                             : TPoint{ControlPixel(label.PosX()), ControlPixel(label.PosY())};
        SquaredDistance d;
        d += SquaredDistance::Square(p.X, x);
        d += SquaredDistance::Square(p.Y, y);
        pick.Offer(i, d);
    }
    activeTextLabel_ = pick.Chosen();
}

void TCustomLinavo::DragCrossHair(int x, int y)
{
    // Anywhere, also outside the plot area. PixelToWorld keeps the layer
    // within 1..16.
    TCrossHair& ch = *crossHairs_[activeCrossHair_];
    double wx, wy;
    PixelToWorld(ch.Layer(), x, y, wx, wy);
    // Beyond what a double holds the crosshair stays where it was.
    if (std::isfinite(wx)) ch.SetPosX(wx);
    if (std::isfinite(wy)) ch.SetPosY(wy);
    RepaintOverlay();
    if (OnCrossHairMove) OnCrossHairMove(this, &ch);
}

void TCustomLinavo::DragTextLabel(int x, int y)
{
    TTextLabel& label = *textLabels_[activeTextLabel_];
    if (label.AttachToData()) {
        double wx, wy;
        PixelToWorld(label.Layer(), x, y, wx, wy);
        label.MoveTo(std::isfinite(wx) ? wx : label.PosX(), std::isfinite(wy) ? wy : label.PosY());
    } else {
        label.MoveTo(x, y);
    }
    Paint();
    if (OnTextLabelMove) OnTextLabelMove(this, &label);
}

// ------------------------------------------------------------- zoom window

void TCustomLinavo::UpdateZoomWindow(int& x, int& y)
{
    const TRect plot = PlotArea();
    x = std::clamp(x, plot.Left, plot.Right);
    if (isometric_) {
        const long long mx = static_cast<long long>(x) - zoomWindowStart_.X;
        const long long my = static_cast<long long>(y) - zoomWindowStart_.Y;
        const long long side = mx * my > 0 ? zoomWindowStart_.Y + mx : zoomWindowStart_.Y - mx;
        y = static_cast<int>(std::clamp<long long>(side, plot.Top, plot.Bottom));
    }
    y = std::clamp(y, plot.Top, plot.Bottom);
    zoomWindowEnd_ = {x, y};
    zoomOutlineShown_ = true;
    if (host_) host_->ZoomWindowChanged();
}

void TCustomLinavo::FinishZoomWindow(TMouseButton button)
{
    if (button == mbMiddle) return;
    // The outline goes in every case, also that of a window with no area,
    // which would otherwise stay on the screen until the next repaint.
    zoomWindowActive_ = false;
    zoomOutlineShown_ = false;
    if (host_) host_->ZoomWindowChanged();
    if (button == mbRight) return;

    const TPoint a = zoomWindowStart_, b = zoomWindowEnd_;
    if (a.X == b.X || a.Y == b.Y) return;
    PushView();
    SuspendPainting();
    for (int n = 1; n <= NumLayers; ++n) {
        if (!mouseLayers_[n]) continue;
        double x1, y1, x2, y2;
        PixelToWorld(n, a.X, a.Y, x1, y1);
        PixelToWorld(n, b.X, b.Y, x2, y2);
        if (mouseAction_ == maZoomWindPos) {
            // Each axis keeps its orientation whatever the drag direction.
            const double xl = scaleX_[n]->RangeLow(), xh = scaleX_[n]->RangeHigh();
            const double yl = scaleY_[n]->RangeLow(), yh = scaleY_[n]->RangeHigh();
            if ((x2 < x1 && xl < xh) || (x2 > x1 && xl > xh)) std::swap(x1, x2);
            if ((y2 < y1 && yl < yh) || (y2 > y1 && yl > yh)) std::swap(y1, y2);
        }
        ApplyMouseRange(n, x1, y1, x2, y2);
    }
    ResumePainting();
    if (OnZoomPan) OnZoomPan(this);
}

} // namespace zyntra
