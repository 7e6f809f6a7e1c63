#pragma once
// The chart settings the main window stores for Linavo1, applied to a chart
// the way loading a stored layout does, and the measurement's fitting of the
// ranges to the data. Shared by the chart tests, the benchmark and the
// gallery.
#include "chart/linavo.h"

#include <ostream>

namespace zyntra::testing {

inline void ApplyStoredFace(TScaleProps& face, int capX, int capY, TAlignment align, TScaleUnitAnchor anchor,
                            TColor color, bool visible)
{
    face.SetCaptionPosX(capX);
    face.SetCaptionPosY(capY);
    face.SetCaptionAlignment(align);
    face.SetCaptionAnchor(anchor);
    face.SetColorScale(color);
    face.SetVisible(visible);
    face.SetRangeHigh(1);
    face.SetMinRange(1e-10);
    face.SetMinTicks(3);
    face.SetDecPlaces(-2);
    face.SetLabelType(ftNum);
    face.SetLogarithmic(false);
    face.SetShortTicks(true);
    face.SetScalePos(0);
}

inline void ApplyStoredLayout(TCustomLinavo& c)
{
    c.BeginLoading();
    c.SetBounds(681, 281);
    c.SetRRim(20);
    c.SetTRim(20);
    c.SetBRim(40);
    c.SetShadowWidth(3);
    c.SetShadowStyle(ssFlying);
    c.SetShadowColor(clGrayText);
    c.SetShadowBakColor(clBtnFace);
    c.SetGridStyle(gsDotLines);
    c.SetGridColor(clGray);
    c.SetDataColor(clNavy);
    c.SetLineWidth(2);
    c.SetCaption("Sync [us]");
    c.SetCaptionPosX(0);
    c.SetCaptionPosY(-16);
    c.SetCaptionAlignment(taCenter);
    c.SetCaptionAnchorHoriz(cahChartCenter);
    c.SetCaptionAnchorVert(cavChartTop);
    c.SetTextBkStyle(tbClear);
    c.SetTextBkColor(clWhite);
    c.SetAllocSize(1000);
    c.SetAutoRedraw(true);
    c.SetClassDefault(0);
    c.SetIsometric(false);
    c.SetMouseAction(maZoomWindPos);
    c.SetMouseCursorFixed(true);
    ApplyStoredFace(c.Scale1X(), 0, 22, taCenter, uaSclCenter, clBlack, true);
    c.Scale1X().SetScaleLocation(slBottom);
    ApplyStoredFace(c.Scale1Y(), 0, -16, taLeftJustify, uaSclTopLft, clBlack, true);
    c.Scale1Y().SetScaleLocation(slLeft);
    const TColor colors[] = {clMaroon, clGreen, clOlive};
    for (int n = 2; n <= 4; ++n) {
        ApplyStoredFace(c.ScaleX(n), 10, 100, taCenter, uaSclCenter, colors[n - 2], false);
        c.ScaleX(n).SetScaleLocation(slBottom);
        ApplyStoredFace(c.ScaleY(n), 10, 100, taRightJustify, uaSclTopLft, colors[n - 2], false);
        c.ScaleY(n).SetScaleLocation(slLeft);
    }
    c.Loaded();
}

// What the measurement does after each sample: every layer's range becomes
// the extent of the data with 5 % of its height above and below.
inline void FitLayersToData(TCustomLinavo& c)
{
    double minX, minY, maxX, maxY;
    c.FindDataRange(0, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
    const double margin = (maxY - minY) * 0.05;
    c.SetLayerRange(0, minX, minY - margin, maxX, maxY + margin);
}

// The stored layout's plot area in control pixels (right and bottom the last
// column and row), and a chart of that layout whose every layer maps world
// units one to one onto those pixels: world x 0..608 is pixel x 50..658,
// world y 0..218 is pixel y 238..20. Mouse and overlay tests read pixels as
// world values this way.
struct StoredPlot
{
    static constexpr int Left = 50, Top = 20, Right = 658, Bottom = 238;
};

inline void ApplyPixelWorld(TCustomLinavo& c)
{
    ApplyStoredLayout(c);
    c.SetLayerRange(0, 0, 0, StoredPlot::Right - StoredPlot::Left, StoredPlot::Bottom - StoredPlot::Top);
    c.WindowCreated();
}

// A layer's shown ranges, compared whole by mouse and navigation tests.
struct Ranges
{
    double xLow, yLow, xHigh, yHigh;
    friend bool operator==(const Ranges&, const Ranges&) = default;
};
inline std::ostream& operator<<(std::ostream& os, const Ranges& r)
{
    return os << "x " << r.xLow << ".." << r.xHigh << " y " << r.yLow << ".." << r.yHigh;
}

inline Ranges ShownRanges(TCustomLinavo& c, int layer = 1)
{
    return {c.ScaleX(layer).RangeLow(), c.ScaleY(layer).RangeLow(), c.ScaleX(layer).RangeHigh(),
            c.ScaleY(layer).RangeHigh()};
}

} // namespace zyntra::testing
