#include "app/linavo_sync_chart.h"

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
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    const bool hasData = chart_.ItemCount() > 0;
    if (hasData) chart_.FindDataRange(0, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
    const FittedRange r = FitToData(hasData, minX, minY, maxX, maxY, lastSample_);
    chart_.SetLayerRange(0, r.XLow, r.YLow, r.XHigh, r.YHigh);
    chart_.Redraw();
}

} // namespace zyntra
