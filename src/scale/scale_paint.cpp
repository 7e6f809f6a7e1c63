// Painting of TScale: ticks, labels, caption, base line, the opaque
// background with its bevel frame, and the three render notifications.
#include "scale/scale.h"
#include "scale/tick_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zyntra {

namespace {

constexpr TColor FrameSilver = RGBColor(192, 192, 192);

int ClampToInt(long long v)
{
    return static_cast<int>(
        std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Labels already drawn on one axis. A label is drawn only where it lies
// wholly inside the control and clear of every label before it: a label cut
// at the edge or written over its neighbour reads as another number (a cut
// "-11997.0" reads "1997.0"), so it is left out whole and its tick stays.
class LabelRoom
{
  public:
    // On the printer labels keep their point size while the axis keeps its
    // control pixels: their boxes say nothing about the paper, so every
    // label is drawn as placed.
    LabelRoom(TRect control, int gap, bool printer) : control_(control), gap_(gap), printer_(printer) {}
    // ownLast: the label belongs to the tick of the label taken last (a date
    // above its time), which it may touch.
    bool Take(int left, int top, int width, int height, bool ownLast = false)
    {
        if (printer_) return true;
        const long long right = static_cast<long long>(left) + width;
        const long long bottom = static_cast<long long>(top) + height;
        if (left < control_.Left || top < control_.Top || right > control_.Right || bottom > control_.Bottom)
            return false;
        for (std::size_t i = 0; i < taken_.size(); ++i) {
            if (ownLast && i + 1 == taken_.size()) continue;
            const TRect& r = taken_[i];
            if (left < static_cast<long long>(r.Right) + gap_ && r.Left < right + gap_ && top < r.Bottom &&
                r.Top < bottom)
                return false;
        }
        taken_.push_back({left, top, static_cast<int>(right), static_cast<int>(bottom)});
        return true;
    }

  private:
    TRect control_;
    int gap_;
    bool printer_;
    std::vector<TRect> taken_;
};

void SetLinePen(Canvas& canvas, TColor color)
{
    canvas.Pen().Color = color;
    canvas.Pen().Style = psSolid;
    canvas.Pen().Width = 1;
    canvas.Pen().Mode = pmCopy;
}

} // namespace

void TScale::Paint()
{
    if (paintLock_ || !ownCanvas_) return;
    Paint(*ownCanvas_, {0, 0});
}

void TScale::Paint(Canvas& target, TPoint origin)
{
    PaintIn(target, origin, Colours(), font_);
}

void TScale::Paint(Canvas& target, TPoint origin, const TScaleColours& colours)
{
    // Labels in other colours than the axis's own take the line colour.
    TFont font = font_;
    font.Color = colours.Scale;
    PaintIn(target, origin, colours, font);
}

void TScale::PaintIn(Canvas& target, TPoint origin, const TScaleColours& colours, const TFont& font)
{
    if (!visible_ && !(designing_ && !ownerDrawn_)) return;
    if (loading_) return;
    Canvas* canvas = &target;
    canvas->Font() = font;
    if (OnBeforeScaleRendered) OnBeforeScaleRendered(this, canvas);

    if (transparent_) {
        SetLinePen(*canvas, colours.Scale);
        DrawAxis(canvas, origin.X, origin.Y, colours);
        if (OnAfterScaleRendered) OnAfterScaleRendered(this, canvas);
        return;
    }

    if (width_ <= 0 || height_ <= 0) return;
    if (canvas->Kind() == CanvasKind::Metafile) {
        // A picture keeps the axis as lines and text, sharp at any size and
        // a fraction of a bitmap's bytes; the bitmap only keeps the screen
        // from flickering. Cut to the control as the bitmap would be.
        OffsetCanvas placed(*canvas, origin.X, origin.Y);
        placed.SetClipRect({0, 0, width_, height_});
        PaintOpaque(placed, font, colours);
        placed.ResetClip();
        return;
    }
    // Drawn off-screen and copied in one step, so a repaint does not flicker.
    std::unique_ptr<TBitmap> bitmap = CreateBitmap(width_, height_, canvas->Colours());
    if (!bitmap) return;
    PaintOpaque(bitmap->GetCanvas(), font, colours);
    canvas->Draw(origin.X, origin.Y, *bitmap);
}

// Background, axis, notification and frame of an opaque axis on a surface of
// the control's size, in the control's own coordinates.
void TScale::PaintOpaque(Canvas& surface, const TFont& font, const TScaleColours& colours)
{
    surface.Font() = font;
    SetLinePen(surface, colours.BackGnd);
    surface.Brush().Color = colours.BackGnd;
    surface.Brush().Style = bsSolid;
    surface.Rectangle(0, 0, width_, height_);
    SetLinePen(surface, colours.Scale);
    Canvas* drawing = &surface;
    DrawAxis(drawing, 0, 0, colours);
    if (OnAfterScaleRendered) OnAfterScaleRendered(this, &surface);
    DrawFrame(surface);
}

void TScale::DrawAxis(Canvas*& canvas, int offsetX, int offsetY, const TScaleColours& colours)
{
    PrepareCanvasFont(*canvas);
    canvas->Brush().Style = transparent_ ? bsClear : bsSolid;
    if (!transparent_) canvas->Brush().Color = colours.BackGnd;
    // The control's place on the canvas, so that no label is drawn across
    // its edge.
    const TPoint offset{offsetX, offsetY};
    switch (scaleType_) {
    case sctXB:
    case sctXT: {
        const int baseY = scaleType_ == sctXB ? offsetY + height_ - marginBottom_ - 1 : offsetY + marginTop_;
        DrawTicks(canvas, baseY, false, offset);
        DrawCaption(canvas, baseY, false);
        if (showBaseLine_) {
            canvas->MoveTo(marginLeft_, baseY);
            canvas->LineTo(width_ - marginRight_ - 1, baseY);
        }
        break;
    }
    case sctYL:
    case sctYR: {
        const int baseX = scaleType_ == sctYL ? offsetX + marginLeft_ : offsetX + width_ - marginRight_ - 1;
        DrawTicks(canvas, baseX, true, offset);
        DrawCaption(canvas, baseX, true);
        if (showBaseLine_) {
            canvas->MoveTo(baseX, marginTop_);
            canvas->LineTo(baseX, height_ - marginBottom_ - 1);
        }
        break;
    }
    }
}

void TScale::PrepareCanvasFont(Canvas& canvas)
{
    if (!canvas.IsPrinter()) return;
    // Labels keep their point size on paper.
    TFont f = canvas.Font();
    TFont screen = font_;
    screen.PixelsPerInch = 96;
    const int points = screen.Size();
    f.PixelsPerInch = canvas.PixelsPerInchY();
    f.SetSize(points);
    canvas.Font() = f;
}

int TScale::LabelReach(Canvas& canvas)
{
    // A range the map refused draws no labels.
    if (!mapsRange_) return 0;
    const bool vertical = !IsHorizontal(scaleType_);
    canvas.Font() = font_;
    PrepareCanvasFont(canvas);
    const TTickLayout layout = LayoutTicks(LayoutSettings(vertical));
    long long reach = 0;
    if (vertical) {
        // Labels start 8 pixels from the base line, message lines 2.
        for (const TTickMark& mark : layout.Marks) {
            if (!mark.Label.empty()) reach = std::max<long long>(reach, canvas.TextWidth(mark.Label) + 8LL);
            if (!mark.DateLabel.empty())
                reach = std::max<long long>(reach, canvas.TextWidth(mark.DateLabel) + 8LL);
        }
        for (const std::string& line : layout.Message)
            reach = std::max<long long>(reach, canvas.TextWidth(line) + 2LL);
    } else {
        // Labels stand 7 pixels from the base line, a date one line further.
        for (const TTickMark& mark : layout.Marks) {
            if (!mark.Label.empty()) {
                long long r = canvas.TextHeight(mark.Label) + 7LL;
                if (!mark.DateLabel.empty()) r += canvas.TextHeight(mark.DateLabel);
                reach = std::max(reach, r);
            }
        }
        for (const std::string& line : layout.Message)
            reach = std::max<long long>(reach, canvas.TextHeight(line) + 7LL);
    }
    return ClampToInt(reach);
}

TTickLayoutSettings TScale::LayoutSettings(bool vertical) const
{
    TTickLayoutSettings settings;
    settings.RangeLow = rangeLow_;
    settings.RangeHigh = rangeHigh_;
    settings.MinTicks = minTicks_;
    settings.ShortTicks = shortTicks_;
    settings.Logarithmic = logarithmic_;
    settings.LabelType = labelType_;
    settings.DecPlaces = decPlaces_;
    settings.Vertical = vertical;
    settings.UserTickText = userTickText_;
    settings.ScaleInscript = scaleInscript_;
    settings.DateFormat = dateFormat_.Settings();
    return settings;
}

void TScale::DrawTicks(Canvas*& canvas, int base, bool vertical, TPoint offset)
{
    ClearTicks();
    // Ticks of a range the map refused would land where the previous
    // range's values belong (or at the ends of the int range): an empty axis
    // says less, but nothing wrong.
    if (!mapsRange_) return;
    const TTickLayout layout = LayoutTicks(LayoutSettings(vertical));
    if (!layout.Message.empty()) {
        DrawMessage(*canvas, layout, base, vertical);
        return;
    }
    if (layout.Marks.empty()) return;
    // Date/time labels are placed by their own height and notify after the
    // label; number labels share the height of "0" and, on vertical axes,
    // notify before it.
    const bool dated = layout.Kind == TTickLayoutKind::DateTime;

    if (vertical) {
        // Ticks grow away from the edge that carries the base line.
        const int dir = scaleType_ == sctYR ? -1 : 1;
        const int numberHeight = canvas->TextHeight("0");
        auto labelX = [&](const std::string& text) {
            return scaleType_ == sctYR
                       ? ClampToInt(static_cast<long long>(base) - canvas->TextWidth(text) - 8)
                       : ClampToInt(static_cast<long long>(base) + 8);
        };
        // Along the axis the labels keep the control's own coordinates.
        LabelRoom room({offset.X, 0, offset.X + width_, height_}, 0, canvas->IsPrinter());
        for (const TTickMark& mark : layout.Marks) {
            const int y = ValueToPixel(mark.Value);
            canvas->MoveTo(base, y);
            canvas->LineTo(base + dir * mark.Length, y);
            if (mark.Listed) AppendTick(mark.Value);
            if (!dated && OnScaleTickDrawn) OnScaleTickDrawn(this, canvas, scaleType_, mark.Value, base, y);
            bool labelShown = false;
            if (!mark.Label.empty()) {
                const int h = dated ? canvas->TextHeight(mark.Label) : numberHeight;
                const int x = labelX(mark.Label);
                const int top = ClampToInt(static_cast<long long>(y) - h / 2);
                labelShown = room.Take(x, top, canvas->TextWidth(mark.Label), h);
                if (labelShown) canvas->TextOut(x, top, mark.Label);
            }
            if (!mark.DateLabel.empty() && labelShown) {
                // Just above the time label.
                const int h = canvas->TextHeight(mark.DateLabel);
                const int x = labelX(mark.DateLabel);
                const int top = ClampToInt(static_cast<long long>(y) - 3 * (h / 2));
                if (room.Take(x, top, canvas->TextWidth(mark.DateLabel), h, true))
                    canvas->TextOut(x, top, mark.DateLabel);
            }
            if (dated && OnScaleTickDrawn) OnScaleTickDrawn(this, canvas, scaleType_, mark.Value, base, y);
        }
        return;
    }

    const int dir = scaleType_ == sctXT ? 1 : -1;
    // Neighbours keep at least a blank's width apart, so that two clock
    // times never read as one.
    LabelRoom room({0, offset.Y, width_, offset.Y + height_}, std::max(2, canvas->TextWidth(" ")),
                   canvas->IsPrinter());
    for (const TTickMark& mark : layout.Marks) {
        const int x = ValueToPixel(mark.Value);
        canvas->MoveTo(x, base);
        canvas->LineTo(x, base + dir * mark.Length);
        if (mark.Listed) AppendTick(mark.Value);
        if (!mark.Label.empty()) {
            const int h = canvas->TextHeight(mark.Label);
            const int w = canvas->TextWidth(mark.Label);
            const long long top =
                scaleType_ == sctXT ? static_cast<long long>(base) + 7 : static_cast<long long>(base) - h - 7;
            const int start = HorizontalLabelStart(x, w);
            if (room.Take(start, ClampToInt(top), w, h)) {
                canvas->TextOut(start, ClampToInt(top), mark.Label);
                if (!mark.DateLabel.empty()) {
                    // One line further from the base line than the time label.
                    const int hd = canvas->TextHeight(mark.DateLabel);
                    const int wd = canvas->TextWidth(mark.DateLabel);
                    const long long dateTop = scaleType_ == sctXT ? top + h : top - hd;
                    const int dateStart = HorizontalLabelStart(x, wd);
                    if (room.Take(dateStart, ClampToInt(dateTop), wd, hd))
                        canvas->TextOut(dateStart, ClampToInt(dateTop), mark.DateLabel);
                }
            }
        }
        if (OnScaleTickDrawn) OnScaleTickDrawn(this, canvas, scaleType_, mark.Value, x, base);
    }
}

int TScale::HorizontalLabelStart(int tickX, int textWidth) const
{
    // Centred on the tick, but kept 2 pixels inside either edge. In 64 bits:
    // a tick far off the axis has its pixel clamped near the int limits.
    const long long x = tickX, half = textWidth / 2;
    const long long start = x + half >= width_ - 2 ? width_ - 2 * half - 2 : x - std::min(half, x - 2);
    return ClampToInt(start);
}

void TScale::DrawMessage(Canvas& canvas, const TTickLayout& layout, int base, bool vertical)
{
    int m;
    if (std::isfinite(layout.MessageValue))
        m = ValueToPixel(layout.MessageValue);
    else
        m = vertical ? (marginTop_ + height_ - marginBottom_ - 1) / 2
                     : (marginLeft_ + width_ - marginRight_ - 1) / 2;
    if (!vertical) {
        const std::string& line = layout.Message.front();
        const long long left = static_cast<long long>(m) - canvas.TextWidth(line) / 2;
        canvas.TextOut(ClampToInt(left), ClampToInt(static_cast<long long>(base) + 7), line);
        return;
    }
    // Lines stacked from one line above the middle value downward.
    const int h = canvas.TextHeight("T");
    long long top = static_cast<long long>(m) - h;
    for (const std::string& line : layout.Message) {
        const long long x = scaleType_ == sctYR ? static_cast<long long>(base) - 2 - canvas.TextWidth(line)
                                                : static_cast<long long>(base) + 2;
        canvas.TextOut(ClampToInt(x), ClampToInt(top), line);
        top += h;
    }
}

void TScale::DrawCaption(Canvas* canvas, int base, bool vertical)
{
    if (caption_.empty()) return;
    const int w = canvas->TextWidth(caption_);
    int x = captionPosX_;
    int y = captionPosY_;
    if (vertical) {
        x += base;
        switch (captionAnchor_) {
        case uaSclTopLft:
            y += marginTop_;
            break;
        case uaSclCenter:
            y += marginTop_ + (height_ - marginTop_ - marginBottom_) / 2;
            break;
        case uaSclBotRgt:
            y += height_ - marginBottom_;
            break;
        }
    } else {
        y += base;
        switch (captionAnchor_) {
        case uaSclTopLft:
            x += marginLeft_;
            break;
        case uaSclCenter:
            x += marginLeft_ + (width_ - marginLeft_ - marginRight_) / 2;
            break;
        case uaSclBotRgt:
            x += width_ - marginRight_;
            break;
        }
    }
    if (captionAlignment_ == taRightJustify)
        x -= w;
    else if (captionAlignment_ == taCenter)
        x -= w / 2;
    canvas->TextOut(x, y, caption_);
}

void TScale::DrawFrame(Canvas& canvas)
{
    if (frameStyle_ == fsNone) return;
    const int x0 = 0, y0 = 0, x1 = width_ - 1, y1 = height_ - 1;
    if (frameStyle_ == fsSimple) {
        SetLinePen(canvas, colorDark_);
        const TBrushStyle keep = canvas.Brush().Style;
        canvas.Brush().Style = bsClear;
        canvas.Rectangle(x0, y0, x1 + 1, y1 + 1);
        canvas.Brush().Style = keep;
        return;
    }
    auto ring = [&](int inset, TColor topLeft, TColor bottomRight) {
        SetLinePen(canvas, topLeft);
        canvas.MoveTo(x0 + inset, y1 - inset);
        canvas.LineTo(x0 + inset, y0 + inset);
        canvas.LineTo(x1 - inset + 1, y0 + inset);
        SetLinePen(canvas, bottomRight);
        canvas.MoveTo(x1 - inset, y0 + inset + 1);
        canvas.LineTo(x1 - inset, y1 - inset);
        canvas.LineTo(x0 + inset - 1, y1 - inset);
    };
    switch (frameStyle_) {
    case fsLowered:
        ring(0, colorShadow_, colorLight_);
        ring(1, colorDark_, FrameSilver);
        break;
    case fsRaised:
        ring(0, colorLight_, colorDark_);
        ring(1, FrameSilver, colorShadow_);
        break;
    case fsEmbossed:
        ring(0, colorLight_, colorShadow_);
        ring(1, colorShadow_, colorLight_);
        break;
    case fsEngraved:
        ring(0, colorShadow_, colorLight_);
        ring(1, colorLight_, colorShadow_);
        break;
    default:
        break;
    }
}

} // namespace zyntra
