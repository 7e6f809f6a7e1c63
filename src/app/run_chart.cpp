#include "app/run_chart.h"

#include "app/stored_settings.h"

#include <algorithm>
#include <cmath>

namespace zyntra {

void DrawRun(TCustomLinavo& chart, const std::vector<SampleRecord>& records)
{
    chart.ClearData();
    // Room for the whole run at once: grown in the stored steps of 1,000
    // items, a week of samples would be copied over six hundred times.
    const int step = chart.AllocSize();
    chart.SetAllocSize(static_cast<int>(std::clamp<std::size_t>(records.size() + records.size() / 64 + 16,
                                                                static_cast<std::size_t>(step), 1000000)));
    bool lineOpen = false;
    std::int64_t previous = -2;
    for (const SampleRecord& r : records) {
        // A number skipped is a sample missed, as much as one marked so.
        if (!r.Ok || r.Number != previous + 1) lineOpen = false;
        previous = r.Number;
        if (!r.Ok) continue;
        if (!lineOpen) chart.MoveToPoint(r.Number, r.Value);
        chart.LineToPoint(r.Number, r.Value);
        lineOpen = true;
        // Later items (a live run) grow by the stored step again.
        if (chart.AllocSize() != step) chart.SetAllocSize(step);
    }
    chart.SetAllocSize(step);
}

bool DataSpan(const TCustomLinavo& chart, double& first, double& last)
{
    if (chart.ItemCount() == 0) return false;
    double minY, maxY;
    chart.FindDataRange(0, first, -1, -1e10, 1e10, 1e10, minY, last, maxY);
    return first <= last;
}

void ShowSampleSpan(TCustomLinavo& chart, double from, double to)
{
    if (to < from) std::swap(from, to);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool hasData = false;
    if (chart.ItemCount() > 0) {
        // Limits are exclusive: half a sample beyond each end takes in both.
        chart.FindDataRange(0, minX, from - 0.5, -1e10, to + 0.5, 1e10, minY, maxX, maxY);
        hasData = minX <= maxX;
    }
    long double yLow = chart.ScaleY(1).RangeLow(), yHigh = chart.ScaleY(1).RangeHigh();
    if (hasData) {
        const FittedRange fitted = FitToData(true, minX, minY, maxX, maxY);
        yLow = fitted.YLow;
        yHigh = fitted.YHigh;
    }
    // A single sample number still gets a unit wide view.
    const long double xHigh = to > from ? to : from + 1;
    chart.SetLayerRange(0, from, yLow, xHigh, yHigh);
    chart.Redraw();
}

void SetLimitLines(TCustomLinavo& chart, int limitUs)
{
    if (limitUs <= 0) {
        chart.OnDataRendered = nullptr;
        chart.RepaintIfAuto();
        return;
    }
    chart.OnDataRendered = [&chart, limitUs](TObject*, Canvas*& target, int top, int left) {
        Canvas& canvas = *target;
        const TRect plot = chart.PlotArea();
        const TPen pen = canvas.Pen();
        const TBrush brush = canvas.Brush();
        canvas.Pen().Color = kLimitLineColor;
        canvas.Pen().Style = psDash;
        canvas.Pen().Width = 1;
        canvas.Pen().Mode = pmCopy;
        canvas.Brush().Style = bsClear;
        canvas.Font().Color = kLimitLineColor;
        for (const int sign : {1, -1}) {
            const int y = chart.WorldToPixel(1, chart.ScaleX(1).RangeLow(), sign * limitUs).Y;
            if (y <= plot.Top || y >= plot.Bottom) continue; // beyond the view: nothing to mark
            canvas.MoveTo(plot.Left - left, y - top);
            canvas.LineTo(plot.Right - left, y - top);
            const std::string label = (sign > 0 ? "+" : "-") + std::to_string(limitUs) + " us";
            const int w = canvas.TextWidth(label), h = canvas.TextHeight(label);
            // Above the upper line and below the lower one, inside the plot.
            int ty = sign > 0 ? y - h - 1 : y + 2;
            ty = std::clamp(ty, plot.Top + 1, std::max(plot.Top + 1, plot.Bottom - h));
            canvas.TextOut(plot.Right - w - 4 - left, ty - top, label);
        }
        canvas.Pen() = pen;
        canvas.Brush() = brush;
    };
    chart.RepaintIfAuto();
}

std::string SaveRunPicture(TCustomLinavo& chart, const std::string& fileName, TPictureFormat format,
                           int pngScale, const std::vector<std::string>& infoLines, int limitUs)
{
    if (infoLines.empty() && limitUs == 0) return SavePicture(chart, fileName, format, false, pngScale);
    // A chart of its own that shows the same data through the same view,
    // with room above the plot for the lines.
    TLinavo picture;
    ApplyLinavo1Settings(picture);
    picture.SetAutoRedraw(false);
    picture.SetFont(chart.Font());
    picture.SetCaption(chart.Caption());
    const int lineHeight =
        std::max(12, chart.Font().Height < 0 ? -chart.Font().Height + 4 : chart.Font().Height + 2);
    const int extra = static_cast<int>(infoLines.size()) * lineHeight + (infoLines.empty() ? 0 : 4);
    picture.SetBounds(chart.Width(), chart.Height() + extra);
    picture.SetTRim(chart.TRim() + extra);
    picture.SetCaptionPosY(chart.CaptionPosY() - extra);
    picture.WindowCreated();
    picture.SetUseDataOf(&chart);
    picture.SetLayerRange(0, chart.ScaleX(1).RangeLow(), chart.ScaleY(1).RangeLow(),
                          chart.ScaleX(1).RangeHigh(), chart.ScaleY(1).RangeHigh());
    for (int layer = 1; layer <= TCustomLinavo::NumLayers; ++layer) {
        picture.ScaleX(layer).Assign(chart.ScaleX(layer));
        picture.ScaleY(layer).Assign(chart.ScaleY(layer));
    }
    SetLimitLines(picture, limitUs);
    // Where the caption stays: the rim grows by as much as its offset shrinks.
    const int captionY = chart.TRim() + chart.CaptionPosY();
    const std::vector<std::string> lines = infoLines;
    picture.OnScalesRendered = [&picture, lines, captionY, lineHeight](TObject*, Canvas*& target, int, int) {
        Canvas& canvas = *target;
        canvas.Font() = picture.Font();
        canvas.Brush().Style = bsClear;
        const int centre = picture.Width() / 2;
        int y = captionY + lineHeight + 2;
        for (const std::string& line : lines) {
            canvas.TextOut(centre - canvas.TextWidth(line) / 2, y, line);
            y += lineHeight;
        }
    };
    const std::string written = SavePicture(picture, fileName, format, false, pngScale);
    picture.SetUseDataOf(nullptr);
    return written;
}

} // namespace zyntra
