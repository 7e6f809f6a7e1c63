#include "app/linavo_sync_chart.h"

namespace zyntra {

void LinavoSyncChart::MakeFirstItemMove()
{
    if (chart_.ItemCount() > 0) chart_.Item(0).Kind = ikMoveTo;
}

void LinavoSyncChart::FindDataRange(double& minX, double& minY, double& maxX, double& maxY)
{
    chart_.FindDataRange(0, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
}

void LinavoSyncChart::SetLayerRange(long double xLow, long double yLow, long double xHigh, long double yHigh)
{
    if (viewHeld_) return;
    chart_.SetLayerRange(0, xLow, yLow, xHigh, yHigh);
}

} // namespace zyntra
