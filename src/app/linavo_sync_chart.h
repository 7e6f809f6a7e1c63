#pragma once
// The measurement's view of the chart Linavo1. While the operator holds the
// view (he zoomed or panned during a run) the per-sample fit leaves the
// ranges alone; the samples are still drawn.
#include "app/core/sync_measurement.h"
#include "chart/linavo.h"

namespace zyntra {

class LinavoSyncChart final : public SyncChart
{
  public:
    explicit LinavoSyncChart(TLinavo& chart) : chart_(chart) {}
    void ClearData() override { chart_.ClearData(); }
    void MoveToPoint(double x, double y) override { chart_.MoveToPoint(x, y); }
    void LineToPoint(double x, double y) override { chart_.LineToPoint(x, y); }
    void RemoveFirstItem() override { chart_.RemoveFirstItem(); }
    void MakeFirstItemMove() override;
    void FindDataRange(double& minX, double& minY, double& maxX, double& maxY) override;
    void SetLayerRange(long double xLow, long double yLow, long double xHigh, long double yHigh) override;
    void Redraw() override { chart_.Redraw(); }

    bool ViewHeld() const { return viewHeld_; }
    void HoldView(bool held) { viewHeld_ = held; }

  private:
    TLinavo& chart_;
    bool viewHeld_ = false;
};

} // namespace zyntra
