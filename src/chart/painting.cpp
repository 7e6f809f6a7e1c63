// Painting: the surround on the frame bitmap (background, shadow, caption,
// axes), the plot background and grid on the plot bitmap, the frame of the
// data pass, and the full and fast repaint paths. The screen's paths keep
// what the last paint drew around and under the data (chart/paint_cache.h)
// and draw it again only when it would come out different.
#include "chart/linavo.h"
#include "chart/paint_cache.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zyntra {

namespace {

constexpr int MaxGridValues = 1000;

// The value's power-of-ten decade, robust against 10^k landing just below.
double Decade(double v)
{
    return std::pow(10.0, std::floor(std::log10(v) + 1e-12));
}

// Grid positions along one axis, ascending, stopping before the first value
// at or above the upper bound.
std::vector<double> GridValues(const TScale& axis, double rangeLow, double rangeHigh, bool logarithmic,
                               double step)
{
    std::vector<double> values;
    const double lo = std::min(rangeLow, rangeHigh);
    const double hi = std::max(rangeLow, rangeHigh);
    if (!(hi > lo)) return values;
    const auto add = [&](double v) {
        // A step too small for the range gives no finite position.
        if (!std::isfinite(v) || v >= hi || values.size() >= MaxGridValues) return false;
        values.push_back(v);
        return true;
    };
    if (step == 0) {
        const int n = axis.NumTicks();
        if (n == 0) {
            add(lo);
            return values;
        }
        // A reversed axis lists its ticks from the top down.
        const bool descending = axis.TickValue(1) > axis.TickValue(n);
        for (int i = 1; i <= n; ++i) {
            if (!add(axis.TickValue(descending ? n + 1 - i : i))) return values;
        }
        return values;
    }
    if (!logarithmic || step > 0) {
        const double first = std::ceil(lo / step) * step;
        const double inc = std::fabs(step);
        for (int i = 0; add(first + i * inc); ++i) {
        }
        return values;
    }
    if (!(lo > 0)) return values;
    const int mode = static_cast<int>(std::lround(step));
    const double d = Decade(lo);
    const double m = std::round(lo / d);
    double v;
    if (mode == -1)
        v = std::pow(10.0, std::ceil(std::log10(lo) - 1e-12));
    else if (mode == -2)
        v = m <= 2 ? 2 * d : m <= 5 ? 5 * d : 10 * d;
    else
        v = m * d;
    while (add(v)) {
        const double dec = Decade(v);
        const double mant = std::round(v / dec);
        if (mode == -1)
            v = dec * 10;
        else if (mode == -2)
            v = dec * (mant < 2 ? 2 : mant < 5 ? 5 : 10);
        else
            v = dec * (mant + 1);
    }
    return values;
}

} // namespace

void TCustomLinavo::ResizePlotBitmap()
{
    const int w = PlotBitmapWidth();
    const int h = PlotBitmapHeight();
    if (plot_->Width() != w || plot_->Height() != h) plot_->SetSize(w, h);
}

void TCustomLinavo::RenderFull()
{
    if (frame_->Width() != width_ || frame_->Height() != height_) frame_->SetSize(width_, height_);
    Canvas& frame = frame_->GetCanvas();
    ShowSurround(frame);
    ShowPlot();
    PutPlotOnFrame();
}

void TCustomLinavo::RenderPlot()
{
    // Nothing on screen yet to leave in place around the plot.
    if (frame_->Width() != width_ || frame_->Height() != height_) {
        RenderFull();
        return;
    }
    ShowPlot();
    PutPlotOnFrame();
}

void TCustomLinavo::PutPlotOnFrame()
{
    plotAt_ = {lRim_, tRim_};
    // A host that shows the plot bitmap itself would copy the plot twice
    // (onto the frame, then onto the screen) on every paint.
    if (host_ && host_->ShowsPlotBitmap() && CrossHairAreas().empty()) {
        plotOffFrame_ = true;
        shownCrossHairs_.clear();
        return;
    }
    // The frame bitmap is what the control shows. The crosshairs go over the
    // copy, so the plot bitmap keeps the plot without them.
    frame_->GetCanvas().Draw(plotAt_.X, plotAt_.Y, *plot_);
    plotOffFrame_ = false;
    ShowCrossHairs();
}

TBitmap& TCustomLinavo::FrameBitmap()
{
    if (plotOffFrame_) {
        frame_->GetCanvas().Draw(plotAt_.X, plotAt_.Y, *plot_);
        plotOffFrame_ = false;
    }
    return *frame_;
}

void TCustomLinavo::ShowSurround(Canvas& frame)
{
    TPaintCache& cache = *cache_;
    // Handlers may draw anything, anywhere, every time: they are called on
    // the frame itself, once per paint.
    if (OnScalesRendered || OnScaleTickDrawn) {
        cache.SurroundValid = false;
        PaintSurround(frame);
        return;
    }
    TPictureRecorder record(frame, cache.Measured);
    record.Reserve(cache.Surround.size());
    PaintSurround(record);
    if (!record.Replayable()) {
        cache.SurroundValid = false;
        PaintSurround(frame);
        return;
    }
    if (cache.SurroundValid && cache.FrameGeneration == frame_->Generation())
        UpdateCalls(cache.Surround, record, frame, {0, 0, frame_->Width(), frame_->Height()});
    else
        ReplayCalls(record, frame);
    cache.Surround = record.TakeCalls();
    cache.FrameGeneration = frame_->Generation();
    cache.SurroundValid = true;
}

void TCustomLinavo::ShowPlot()
{
    ResizePlotBitmap();
    TPaintCache& cache = *cache_;
    Canvas& plot = plot_->GetCanvas();
    // Drawn whole, with nothing kept for the next paint.
    const auto paintUncached = [&] {
        cache.BaseValid = false;
        cache.PictureValid = false;
        PaintPlotBackground(plot, 0, 0);
        PaintData(plot, 0, 0, false);
    };
    // A background picture is read from its file on every paint.
    if (!backGroundImg_.Name().empty() || plot_->Width() == 0 || plot_->Height() == 0) {
        paintUncached();
        return;
    }
    // The grid belongs to the picture under the data, unless a handler
    // draws between the background and the grid.
    const bool gridInBase = !OnBeforeRenderData && gridStyle_ != gsNone;
    TBitmap& base = *cache.Picture;
    TPictureRecorder record(plot, cache.Measured);
    record.Reserve(cache.Base.size());
    PaintPlotBackground(record, 0, 0);
    if (gridInBase) PaintGrid(record, 0, 0);
    bool clips = false;
    const TRect whole{0, 0, plot_->Width(), plot_->Height()};
    if (!record.Replayable() || !GroundCovers(record.Calls(), whole, clips) || clips) {
        paintUncached();
        return;
    }
    const bool same =
        cache.BaseValid && cache.BaseHasGrid == gridInBase && SameCalls(record.Calls(), cache.Base);
    if (same && cache.PictureValid && cache.BaseGeneration == base.Generation() &&
        cache.PlotGeneration == plot_->Generation()) {
        // The plot starts from the kept picture: its pixels are shared until
        // the data pass draws, which copies them once as a plain block.
        plot_->AssignPicture(base);
        plot.Pen() = cache.BasePen;
        plot.Brush() = cache.BaseBrush;
        plot.MoveTo(cache.BasePenPos.X, cache.BasePenPos.Y);
    } else {
        // Drawn straight onto the plot: a background that changes on every
        // paint (a time axis following the newest sample moves its grid
        // lines each second) would otherwise be drawn and then copied. The
        // record starts with a fill of the whole plot, so nothing the plot
        // showed before is left.
        // The plot keeps its font from the last data pass, as it does when
        // it starts from the kept picture: items may draw in it.
        const TFont font = plot.Font();
        ReplayCalls(record, plot);
        plot.Font() = font;
        // The same background twice running is kept as a picture for the
        // paints that follow; the plot's pixels are shared with it until
        // the data pass copies them.
        cache.PictureValid =
            same && cache.PlotGeneration == plot_->Generation() && base.AssignPicture(*plot_);
        cache.BaseGeneration = base.Generation();
        cache.Base = record.TakeCalls();
        cache.BaseHasGrid = gridInBase;
        cache.BasePen = plot.Pen();
        cache.BaseBrush = plot.Brush();
        cache.BasePenPos = plot.PenPos();
        cache.BaseValid = true;
    }
    cache.PlotGeneration = plot_->Generation();
    PaintDataPass(plot, 0, 0, ScreenColours(), !gridInBase);
}

TChartColours TChartColours::BlackAndWhite()
{
    TChartColours c;
    c.Wind = clWhite;
    c.Chart = clWhite;
    c.ChartFrame = clBlack;
    c.Font = clBlack;
    c.Shadow = clSilver;
    c.ShadowBak = clWhite;
    c.Axes = TScaleColours{clBlack, clWhite};
    c.Monochrome = true;
    return c;
}

TChartColours TCustomLinavo::ScreenColours() const
{
    TChartColours c;
    c.Wind = windColor_;
    c.Chart = chartColor_;
    c.ChartFrame = chartFrameColor_;
    c.Font = font_.Color;
    c.Shadow = shadowColor_;
    c.ShadowBak = shadowBakColor_;
    return c;
}

void TCustomLinavo::PaintSurround(Canvas& canvas, const TChartColours& colours)
{
    const int w = width_, h = height_, s = shadowWidth_;
    canvas.Pen().Style = psSolid;
    canvas.Pen().Mode = pmCopy;
    canvas.Pen().Width = 1;
    canvas.Pen().Color = colours.Wind;
    canvas.Brush().Color = colours.Wind;
    canvas.Brush().Style = bsSolid;
    canvas.Rectangle(0, 0, w, h);

    if (s > 0) {
        canvas.Pen().Color = colours.ShadowBak;
        canvas.Brush().Color = colours.ShadowBak;
        canvas.Rectangle(w - s, 0, w, s);
        canvas.Rectangle(0, h - s, s, h);
        canvas.Brush().Color = colours.Shadow;
        const bool flying = shadowStyle_ == ssFlying;
        canvas.Pen().Color = flying ? colours.Shadow : clBlack;
        const int e = flying ? s - 1 : 0;
        canvas.Polygon({{e, h - s}, {s - 1, h - 1}, {w - 1, h - 1}, {w - s, h - s}});
        canvas.Polygon({{w - s, h - s}, {w - 1, h - 1}, {w - 1, s - 1}, {w - s, e}});
        canvas.Pen().Color = clBlack;
        canvas.MoveTo(0, 0);
        canvas.LineTo(w - s, 0);
        canvas.LineTo(w - s, h - s);
        canvas.LineTo(0, h - s);
        canvas.LineTo(0, 0);
    }

    canvas.Pen().Color = colours.ChartFrame;
    canvas.Brush().Style = bsClear;
    canvas.Font() = font_;
    canvas.Font().Color = colours.Font;
    if (canvas.IsPrinter()) {
        canvas.Font().PixelsPerInch = canvas.PixelsPerInchY();
        canvas.Font().SetSize(font_.Size());
    }

    if (!caption_.empty()) {
        int x = captionPosX_;
        switch (captionAnchorHoriz_) {
        case cahControlLeft:
            break;
        case cahChartLeft:
            x += lRim_;
            break;
        case cahChartCenter:
            x += lRim_ + (w - lRim_ - rRim_ - s) / 2;
            break;
        case cahChartRight:
            x += w - rRim_ - s;
            break;
        case cahControlRight:
            x += w;
            break;
        }
        int y = captionPosY_;
        switch (captionAnchorVert_) {
        case cavControlTop:
            break;
        case cavChartTop:
            y += tRim_;
            break;
        case cavChartCenter:
            y += tRim_ + (h - tRim_ - bRim_ - s) / 2;
            break;
        case cavChartBottom:
            y += h - bRim_;
            break;
        case cavControlBottom:
            y += h;
            break;
        }
        canvas.ResetTextAlign();
        const int t = canvas.TextWidth(caption_);
        if (captionAlignment_ == taRightJustify)
            x -= t;
        else if (captionAlignment_ == taCenter)
            x -= t / 2;
        canvas.TextOut(x, y, caption_);
    }

    UpdateMapping();
    // The axes draw on the canvas the surround goes to, each at its control's
    // place (the whole chart), in the picture's colours or their own.
    for (auto* axes : {&axisX_, &axisY_})
        for (int n = 1; n <= NumLayers; ++n) {
            TScale& axis = *(*axes)[n];
            if (colours.Axes)
                axis.Paint(canvas, {0, 0}, *colours.Axes);
            else
                axis.Paint(canvas, {0, 0});
        }

    if (OnScalesRendered) {
        Canvas* target = &canvas;
        OnScalesRendered(this, target, 0, 0);
    }
}

void TCustomLinavo::PaintPlotBackground(Canvas& canvas, int x0, int y0, const TChartColours& colours)
{
    const int extra = canvas.IsPrinter() ? 0 : 1;
    const int pw = std::max(0, width_ - lRim_ - rRim_ - shadowWidth_ + extra);
    const int ph = std::max(0, height_ - tRim_ - bRim_ - shadowWidth_ + extra);
    if (pw == 0 || ph == 0) return;
    canvas.Pen().Style = psSolid;
    canvas.Pen().Mode = pmCopy;
    canvas.Brush().Color = colours.Chart;
    canvas.Brush().Style = bsSolid;
    canvas.Pen().Color = colours.ChartFrame;

    const auto plain = [&] { canvas.Rectangle(x0, y0, x0 + pw, y0 + ph); };
    if (backGroundImg_.Name().empty()) {
        plain();
        return;
    }
    if (!image_->LoadFromFile(backGroundImg_.Name()) || image_->Empty()) {
        backGroundImg_.DropName();
        plain();
        return;
    }
    switch (backGroundImg_.FillMode()) {
    case bfSimple:
        plain();
        canvas.Draw(x0, y0, *image_);
        break;
    case bfStretch:
        canvas.StretchDraw({x0, y0, x0 + pw, y0 + ph}, *image_);
        break;
    case bfTile: {
        const int iw = image_->Width(), ih = image_->Height();
        const int columns = (pw - 1) / iw + 1;
        const int rows = (ph - 1) / ih + 1;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                canvas.Draw(x0 + c * iw, y0 + r * ih, *image_);
        break;
    }
    }
}

void TCustomLinavo::PaintGrid(Canvas& canvas, int x0, int y0)
{
    const int layer = currentLayer_;
    const TScaleProps& fx = *scaleX_[layer];
    const TScaleProps& fy = *scaleY_[layer];
    const std::vector<double> xs =
        GridValues(*axisX_[layer], fx.RangeLow(), fx.RangeHigh(), mapX_[layer].Logarithmic(), gridDx_);
    const std::vector<double> ys =
        GridValues(*axisY_[layer], fy.RangeLow(), fy.RangeHigh(), mapY_[layer].Logarithmic(), gridDy_);
    const int ox = x0 - lRim_, oy = y0 - tRim_;
    canvas.Pen().Color = gridColor_;
    canvas.Pen().Width = 1;
    canvas.Pen().Mode = pmCopy;

    // Positions beyond the plot (extreme ranges) go just outside it, where
    // nothing shows: no sum that overflows, no line thousands of pixels long.
    const int right = x0 + PlotBitmapWidth(), bottom = y0 + PlotBitmapHeight();
    const auto px = [&](double v) {
        const int x = std::clamp(WorldToPixel(layer, v, fy.RangeLow()).X, -CoordLimit, CoordLimit) + ox;
        return std::clamp(x, x0 - 1, right);
    };
    const auto py = [&](double v) {
        const int y = std::clamp(WorldToPixel(layer, fx.RangeLow(), v).Y, -CoordLimit, CoordLimit) + oy;
        return std::clamp(y, y0 - 1, bottom);
    };

    if (gridStyle_ == gsPoints) {
        int drawn = 0;
        for (double vx : xs) {
            for (double vy : ys) {
                if (drawn++ >= MaxGridValues) return;
                canvas.SetPixel(px(vx), py(vy), gridColor_);
            }
        }
        return;
    }

    const bool vertical = gridStyle_ == gsVertLines || gridStyle_ == gsLines ||
                          gridStyle_ == gsVertDotLines || gridStyle_ == gsDotLines;
    const bool horizontal = gridStyle_ == gsHorizLines || gridStyle_ == gsLines ||
                            gridStyle_ == gsHorizDotLines || gridStyle_ == gsDotLines;
    const bool dotted =
        gridStyle_ == gsHorizDotLines || gridStyle_ == gsVertDotLines || gridStyle_ == gsDotLines;
    canvas.Pen().Style = dotted ? psDot : psSolid;
    if (vertical) {
        const int top = py(fy.RangeHigh()), bottom = py(fy.RangeLow());
        for (double v : xs) {
            const int x = px(v);
            canvas.MoveTo(x, bottom);
            canvas.LineTo(x, top);
        }
    }
    if (horizontal) {
        const int left = px(fx.RangeLow()), right = px(fx.RangeHigh());
        for (double v : ys) {
            const int y = py(v);
            canvas.MoveTo(left, y);
            canvas.LineTo(right, y);
        }
    }
    canvas.Pen().Style = psSolid;
}

void TCustomLinavo::PaintData(Canvas& target, int x0, int y0, const TChartColours& colours)
{
    PaintDataPass(target, x0, y0, colours, true);
}

void TCustomLinavo::PaintData(Canvas& target, int x0, int y0, bool monochrome)
{
    TChartColours colours = ScreenColours();
    colours.Monochrome = monochrome;
    PaintData(target, x0, y0, colours);
}

void TCustomLinavo::PaintDataPass(Canvas& target, int x0, int y0, const TChartColours& colours, bool grid)
{
    Canvas* canvas = &target;
    if (OnBeforeRenderData) {
        const TColor brush = canvas->Brush().Color, pen = canvas->Pen().Color;
        OnBeforeRenderData(this, canvas, tRim_ - y0, lRim_ - x0);
        canvas->Brush().Color = brush;
        canvas->Pen().Color = pen;
    }
    if (grid && gridStyle_ != gsNone) PaintGrid(*canvas, x0, y0);

    canvas->Pen().Width = lineWidth_;
    canvas->MoveTo(x0, y0);
    canvas->Pen().Color = colours.Chart;
    canvas->Brush().Color = colours.Chart;
    canvas->Pen().Style = psSolid;
    canvas->ResetTextAlign();
    RenderItems(*canvas, x0, y0, colours.Monochrome);
    canvas->Pen().Width = 1;
    PaintTextLabels(*canvas, x0 - lRim_, y0 - tRim_);

    if (OnDataRendered) OnDataRendered(this, canvas, tRim_ - y0, lRim_ - x0);

    const int w = width_ - lRim_ - rRim_ - shadowWidth_;
    const int h = height_ - tRim_ - bRim_ - shadowWidth_;
    canvas->Pen().Color = colours.ChartFrame;
    canvas->Pen().Style = psSolid;
    canvas->MoveTo(x0, y0);
    canvas->LineTo(x0 + w, y0);
    canvas->LineTo(x0 + w, y0 + h);
    canvas->LineTo(x0, y0 + h);
    canvas->LineTo(x0, y0);
}

} // namespace zyntra
