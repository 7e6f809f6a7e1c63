#include "app/linavo_sync_chart.h"

#include <limits>

namespace zyntra {

void LinavoSyncChart::MakeFirstItemMove()
{
    if (chart_.ItemCount() == 0) return;
    TDataItem first = chart_.Item(0);
    first.Kind = ikMoveTo;
    chart_.SetItem(0, first);
}

void LinavoSyncChart::SampleTaken(std::int32_t sampleNumber)
{
    lastSample_ = sampleNumber;
    if (!fitEachSample_) return;
    if (viewHeld_)
        chart_.Redraw();
    else
        Fit();
}

void LinavoSyncChart::Fit()
{
    // Only the points of the span followed count: a spike a day ago must not
    // flatten the last hour. The extent search skips the rest by its tree,
    // so a week on the chart costs a tick no more than an hour.
    const bool partial = followSpan_ > 0 && lastSample_ >= 0;
    const double xLo = partial ? lastSample_ - followSpan_ - 0.5 : -1;
    double minX = 1.7e308, minY = 1.7e308, maxX = -1.7e308, maxY = -1.7e308;
    if (chart_.ItemCount() > 0) chart_.FindDataRange(0, minX, xLo, -1e10, 1e10, 1e10, minY, maxX, maxY);
    const bool hasData = minX <= maxX;
    const std::int32_t span = followSpan_ > 0 ? followSpan_ : std::numeric_limits<std::int32_t>::max();
    const FittedRange r = FitToData(hasData, minX, minY, maxX, maxY, lastSample_, span);
    chart_.SetLayerRange(0, r.XLow, r.YLow, r.XHigh, r.YHigh);
    chart_.Redraw();
}

} // namespace zyntra
