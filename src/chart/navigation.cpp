// View navigation besides the mouse action: wheel zoom of the X ranges about
// the pointer, panning with the middle button (or Shift and the left one), and
// the history of views that zooming out steps back through.
#include "chart/linavo.h"

#include <cmath>

namespace zyntra {

// Gathers every layer's current X and Y ranges, indexed from 1 to NumLayers like the scales;
// ZoomOut restores such a snapshot.
std::array<TCustomLinavo::TLayerRanges, TCustomLinavo::NumLayers + 1> TCustomLinavo::CurrentView() const
{
    // Slot 0 is never filled and stays value-initialised.
    std::array<TLayerRanges, NumLayers + 1> view{};
    for (int n = 1; n <= NumLayers; ++n)
        view[n] = {scaleX_[n]->RangeLow(), scaleY_[n]->RangeLow(), scaleX_[n]->RangeHigh(),
                   scaleY_[n]->RangeHigh()};
    return view;
}

void TCustomLinavo::PushView()
{
    // Clearing the flag makes the next wheel turn start a new history entry.
    wheelRun_ = false;
    // At MaxViewHistory entries the oldest view is dropped, so the newest ones are kept.
    if (static_cast<int>(viewHistory_.size()) >= MaxViewHistory) viewHistory_.erase(viewHistory_.begin());
    viewHistory_.push_back(CurrentView());
}

void TCustomLinavo::ClearViewHistory()
{
    viewHistory_.clear();
    wheelRun_ = false;
}

// Returns false when there is no history; otherwise restores the last pushed view on every layer,
// not only the mouse layers.
bool TCustomLinavo::ZoomOut()
{
    wheelRun_ = false;
    if (viewHistory_.empty()) return false;
    const std::array<TLayerRanges, NumLayers + 1> view = viewHistory_.back();
    viewHistory_.pop_back();
    SuspendPainting();
    for (int n = 1; n <= NumLayers; ++n)
        ApplyMouseRange(n, view[n].xLow, view[n].yLow, view[n].xHigh, view[n].yHigh);
    ResumePainting();
    if (OnZoomPan) OnZoomPan(this);
    return true;
}

void TCustomLinavo::MouseWheel(TShiftState shift, int x, int y, int delta)
{
    (void)shift;
    if (delta == 0 || !InPlotArea(x, y)) return;
    // Only the first turn of a wheel run pushes a view, so one ZoomOut undoes the whole run.
    if (!wheelRun_) {
        PushView();
        wheelRun_ = true;
    }
    // Away from the user (positive) narrows the range.
    const double f = std::pow(WheelZoomFactor, -static_cast<double>(delta) / 120.0);
    SuspendPainting();
    for (int n = 1; n <= NumLayers; ++n) {
        if (!mouseLayers_[n]) continue;
        const TScaleProps& fx = *scaleX_[n];
        const TScaleProps& fy = *scaleY_[n];
        double wx, wy;
        PixelToWorld(n, x, y, wx, wy);
        double low = fx.RangeLow(), high = fx.RangeHigh();
        if (fx.Logarithmic()) {
            // Logarithmic scales need positive ends and pointer value, else that layer is left as
            // it is.
            if (!(low > 0 && high > 0 && wx > 0)) continue;
            const double l = std::log(low), h = std::log(high), w = std::log(wx);
            low = std::exp(w - (w - l) * f);
            high = std::exp(w + (h - w) * f);
        } else {
            // The value under the pointer stays under it.
            low = wx - (wx - low) * f;
            high = wx + (high - wx) * f;
        }
        // The Y range is passed on unchanged: the wheel zooms X only.
        ApplyMouseRange(n, low, fy.RangeLow(), high, fy.RangeHigh());
    }
    ResumePainting();
    if (OnZoomPan) OnZoomPan(this);
}

void TCustomLinavo::PanFromDragStart(int x, int y, bool alongX, bool alongY)
{
    SuspendPainting();
    // Plot width in pixels, the span of one full range width.
    const double pw = width_ - lRim_ - rRim_ - shadowWidth_;
    const double ph = height_ - tRim_ - bRim_ - shadowWidth_;
    const double mx = x - dragStart_.X;
    const double my = y - dragStart_.Y;
    for (int n = 1; n <= NumLayers; ++n) {
        if (!mouseLayers_[n]) continue;
        // Each pan starts from the ranges saved at drag start, so repeated calls do not add up.
        const TLayerRanges& s = dragStartRanges_[n];
        const TScaleProps& fx = *scaleX_[n];
        const TScaleProps& fy = *scaleY_[n];
        double xLow = fx.RangeLow(), xHigh = fx.RangeHigh();
        double yLow = fy.RangeLow(), yHigh = fy.RangeHigh();
        if (alongX) {
            if (fx.Logarithmic()) {
                // A logarithmic pan multiplies both ends by the range ratio raised to the dragged
                // share of the width.
                const double f = std::pow(xHigh / xLow, -mx / pw);
                xLow = s.xLow * f;
                xHigh = s.xHigh * f;
            } else {
                // With a span of 10, pw 500 and mx 50, the shift is 1, and the range moves down by
                // 1 as the pointer moves right.
                const double shift = (xHigh - xLow) * mx / pw;
                xLow = s.xLow - shift;
                xHigh = s.xHigh - shift;
            }
        }
        if (alongY) {
            if (fy.Logarithmic()) {
                const double f = std::pow(yHigh / yLow, my / ph);
                yLow = s.yLow * f;
                yHigh = s.yHigh * f;
            } else {
                // The sign is the opposite of X's because pixel Y grows downward.
                const double shift = (yHigh - yLow) * my / ph;
                yLow = s.yLow + shift;
                yHigh = s.yHigh + shift;
            }
        }
        ApplyMouseRange(n, xLow, yLow, xHigh, yHigh);
    }
    ResumePainting();
    if (OnZoomPan) OnZoomPan(this);
}

} // namespace zyntra
