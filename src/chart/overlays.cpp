// Crosshairs and text labels: the chart's overlay objects. Crosshairs are
// drawn over the picture about to be shown (never into a picture file), text
// labels with the data (so in every picture, clipped like the data).
#include "chart/linavo.h"

#include <algorithm>
#include <vector>

namespace zyntra {

TCrossHair& TCustomLinavo::CrossHair(int number)
{
    return *crossHairs_[std::clamp(number, 1, NumCrossHairs)];
}

TTextLabel& TCustomLinavo::TextLabel(int number)
{
    return *textLabels_[std::clamp(number, 1, NumTextLabels)];
}

std::vector<TCustomLinavo::TCrossHairLine> TCustomLinavo::CrossHairLines() const
{
    std::vector<TCrossHairLine> lines;
    const int right = width_ - rRim_ - shadowWidth_;
    const int bottom = height_ - bRim_ - shadowWidth_;
    for (int i = 1; i <= NumCrossHairs; ++i) {
        const TCrossHair& ch = *crossHairs_[i];
        if (ch.Mode() == chOff) continue;
        const TPoint p = WorldToPixel(ch.Layer(), ch.PosX(), ch.PosY());
        // A width below one is drawn as the thinnest line, not handed to the
        // pen (which has no negative widths).
        const int width = std::max(ch.LineWid(), 1);
        const int h = width / 2;
        // A line is drawn whole or not at all: never cut by the plot's edge.
        if (ch.ShowsHorizontal() && tRim_ + h < p.Y && p.Y < bottom - h)
            lines.push_back({{lRim_ + h + 1, p.Y}, {right - h, p.Y}, &ch, width});
        if (ch.ShowsVertical() && lRim_ + h < p.X && p.X < right - h)
            lines.push_back({{p.X, tRim_ + h + 1}, {p.X, bottom - h}, &ch, width});
    }
    return lines;
}

std::vector<TRect> TCustomLinavo::CrossHairAreas() const
{
    std::vector<TRect> areas;
    for (const TCrossHairLine& line : CrossHairLines()) {
        // Wide pens reach half their width beyond the line and round its
        // ends; a pixel more each way is cheaper than being exact.
        const int reach = line.width / 2 + 1;
        areas.push_back({std::min(line.from.X, line.to.X) - reach, std::min(line.from.Y, line.to.Y) - reach,
                         std::max(line.from.X, line.to.X) + reach + 1,
                         std::max(line.from.Y, line.to.Y) + reach + 1});
    }
    return areas;
}

void TCustomLinavo::PaintCrossHairs(Canvas& canvas, int ox, int oy)
{
    const std::vector<TCrossHairLine> lines = CrossHairLines();
    if (lines.empty()) return;
    const TPen saved = canvas.Pen();
    for (const TCrossHairLine& line : lines) {
        canvas.Pen().Color = line.hair->Color();
        canvas.Pen().Width = line.width;
        canvas.Pen().Style = line.hair->LineType();
        canvas.Pen().Mode = pmCopy;
        canvas.MoveTo(line.from.X - ox, line.from.Y - oy);
        canvas.LineTo(line.to.X - ox, line.to.Y - oy);
    }
    canvas.Pen() = saved;
}

void TCustomLinavo::PaintTextLabels(Canvas& canvas, int dx, int dy)
{
    canvas.Pen().Width = 1;
    std::vector<std::string> lines;
    for (int i = NumTextLabels; i >= 1; --i) {
        const TTextLabel& label = *textLabels_[i];
        if (label.Mode() == tlOff || !LayerVisible(label.Layer())) continue;
        TPoint anchor;
        if (label.AttachToData())
            anchor = WorldToPixel(label.Layer(), label.PosX(), label.PosY());
        else
            anchor = {ControlPixel(label.PosX()), ControlPixel(label.PosY())};
        // In wide integers: an anchor at the 32-bit limit plus a box must not
        // wrap round to the other side of the picture.
        long long px = static_cast<long long>(anchor.X) + dx;
        const long long py = static_cast<long long>(anchor.Y) + dy;

        canvas.Font() = label.Font();
        canvas.Pen().Color = label.ColorBorder();
        canvas.Pen().Style = psSolid;
        canvas.Pen().Mode = pmCopy;
        canvas.Brush().Color = label.ColorBkg();
        canvas.Brush().Style = label.Transparent() ? bsClear : bsSolid;

        const std::string& caption = label.Caption();
        lines.clear();
        for (std::size_t from = 0;;) {
            const std::size_t lf = caption.find('\n', from);
            lines.push_back(caption.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
            if (lf == std::string::npos) break;
            from = lf + 1;
        }
        const long long n = static_cast<long long>(lines.size());
        long long w = 0;
        std::vector<int> widths(lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            widths[k] = canvas.TextWidth(lines[k]);
            w = std::max<long long>(w, widths[k]);
        }
        if (w == 0) w = canvas.TextWidth(caption);
        const long long h = canvas.TextHeight(caption);

        if (label.Alignment() == taRightJustify)
            px -= w;
        else if (label.Alignment() == taCenter)
            px -= w / 2;

        // Whatever lies beyond the 32-bit range is off every picture anyway.
        const auto pix = [](long long v) {
            return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30));
        };
        const TRect box{pix(px - 4), pix(py - n * h - 2), pix(px + w + 4), pix(py + 2)};
        switch (label.Mode()) {
        case tlsimple:
            if (!label.Transparent()) {
                canvas.Pen().Color = label.ColorBkg();
                canvas.Rectangle(box);
            }
            break;
        case tlBox:
            canvas.Rectangle(box);
            break;
        case tlUnderline:
            if (!label.Transparent()) {
                canvas.Pen().Color = label.ColorBkg();
                canvas.Rectangle(box);
            }
            canvas.Pen().Color = label.ColorBorder();
            canvas.MoveTo(pix(px), pix(py));
            canvas.LineTo(pix(px + w), pix(py));
            break;
        case tlShadow: {
            canvas.Pen().Color = label.ColorShadow();
            canvas.Brush().Color = label.ColorShadow();
            canvas.Brush().Style = bsSolid;
            const long long sx = label.ShadowDx(), sy = label.ShadowDy();
            canvas.Rectangle(pix(box.Left + sx), pix(box.Top + sy), pix(box.Right + sx),
                             pix(box.Bottom + sy));
            canvas.Pen().Color = label.ColorBorder();
            canvas.Brush().Color = label.ColorBkg();
            canvas.Rectangle(box);
            break;
        }
        case tlOff:
            break;
        }

        // An opaque label's box is filled above, before its edge and
        // underline; a text background written now would come after them,
        // and metafile readers that fill a rectangle one pixel larger would
        // paint over the underline and the box's edge.
        canvas.Brush().Style = bsClear;
        if (n == 1) {
            canvas.TextOut(pix(px), pix(py - h), caption);
        } else {
            for (long long k = 0; k < n; ++k) {
                const long long spare = w - widths[k];
                const long long e = label.Alignment() == taLeftJustify    ? 0
                                    : label.Alignment() == taRightJustify ? spare
                                                                          : spare / 2;
                canvas.TextOut(pix(px + e), pix(py - (n - k) * h), lines[k]);
            }
        }
    }
}

void TCustomLinavo::RepaintOverlay()
{
    if (!(autoRedraw_ || designing_) || !CanPaint()) return;
    if (host_) {
        if (pending_ == Pending::None) pending_ = Pending::Overlay;
        // Only where the crosshairs were and where they go changes.
        for (const TRect& area : shownCrossHairs_)
            host_->RequestRenderArea(area);
        for (const TRect& area : CrossHairAreas())
            host_->RequestRenderArea(area);
    } else {
        RenderOverlay();
    }
}

void TCustomLinavo::ShowCrossHairs()
{
    PaintCrossHairs(frame_->GetCanvas(), 0, 0);
    shownCrossHairs_ = CrossHairAreas();
}

void TCustomLinavo::RenderOverlay()
{
    // The plot bitmap holds the plot without crosshairs; with nothing shown
    // yet there is no picture to put them on.
    if (frame_->Width() != width_ || frame_->Height() != height_ || plot_->Width() != PlotBitmapWidth() ||
        plot_->Height() != PlotBitmapHeight()) {
        RenderFull();
        return;
    }
    // A frame without the plot takes it whole, under the crosshairs.
    if (plotOffFrame_) {
        PutPlotOnFrame();
        return;
    }
    // The plot comes back where the crosshairs were, and only there.
    Canvas& frame = frame_->GetCanvas();
    const TRect plot{lRim_, tRim_, lRim_ + plot_->Width(), tRim_ + plot_->Height()};
    for (const TRect& area : shownCrossHairs_) {
        const TRect r{std::max(area.Left, plot.Left), std::max(area.Top, plot.Top),
                      std::min(area.Right, plot.Right), std::min(area.Bottom, plot.Bottom)};
        if (r.Left >= r.Right || r.Top >= r.Bottom) continue;
        frame.SetClipRect(r);
        frame.Draw(lRim_, tRim_, *plot_);
    }
    frame.ResetClip();
    ShowCrossHairs();
}

} // namespace zyntra
