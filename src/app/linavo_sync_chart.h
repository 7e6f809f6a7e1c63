#pragma once
// The measurement's view of the chart Linavo1. It owns the view's policy:
// after every sample the visible range is fitted to the data, unless the
// operator holds the view (he zoomed or panned during a run): then the
// samples are still drawn and the ranges left alone. A double click fits it
// again.
#include "app/core/sync_measurement.h"
#include "chart/linavo.h"

namespace zyntra {

class LinavoSyncChart final : public SyncChart
{
  public:
    // FitEachSample false leaves the view alone while samples come in (a
    // chart nobody watches); Fit then makes it show the data once.
    explicit LinavoSyncChart(TLinavo& chart, bool fitEachSample = true)
        : chart_(chart), fitEachSample_(fitEachSample)
    {
    }
    void ClearData() override
    {
        chart_.ClearData();
        lastSample_ = -1;
    }
    void MoveToPoint(double x, double y) override { chart_.MoveToPoint(x, y); }
    void LineToPoint(double x, double y) override { chart_.LineToPoint(x, y); }
    void RemoveFirstItem() override { chart_.RemoveFirstItem(); }
    void MakeFirstItemMove() override;
    void SampleTaken(std::int32_t sampleNumber) override;

    // Sets every layer's range to FitToData of the chart's data and the
    // latest sample taken, and redraws.
    void Fit();

    bool ViewHeld() const { return viewHeld_; }
    void HoldView(bool held) { viewHeld_ = held; }

  private:
    TLinavo& chart_;
    bool fitEachSample_;
    std::int32_t lastSample_ = -1; // since the chart was last cleared
    bool viewHeld_ = false;
};

} // namespace zyntra
