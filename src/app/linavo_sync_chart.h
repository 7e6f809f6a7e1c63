#pragma once
// The measurement's view of the chart Linavo1. It owns the view's policy:
// after every sample the visible range is fitted to the data it follows (the
// last hour, the last five minutes or all the chart holds), unless the
// operator holds the view (he zoomed or panned during a run): then the
// samples are still drawn and the ranges left alone. A double click fits it
// again.
//
//   LinavoSyncChart view(chart);
//   SyncMeasurement m(view);
//   view.SetFollowSpan(300);   // follow the last five minutes; 0: all of it
//   view.Fit();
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

    // Sets every layer's range to FitToData of the chart's data in the span
    // followed and the latest sample taken, and redraws.
    void Fit();
    // How many samples before the latest one a view that follows shows:
    // kFollowedSpan unless set; 0 follows all the chart holds.
    void SetFollowSpan(std::int32_t samples) { followSpan_ = samples < 0 ? 0 : samples; }
    std::int32_t FollowSpan() const { return followSpan_; }
    // The latest sample taken since the chart was last cleared; -1 for none.
    std::int32_t LastSample() const { return lastSample_; }

    bool ViewHeld() const { return viewHeld_; }
    void HoldView(bool held) { viewHeld_ = held; }

  private:
    TLinavo& chart_;
    bool fitEachSample_;
    std::int32_t lastSample_ = -1; // since the chart was last cleared
    bool viewHeld_ = false;
    std::int32_t followSpan_ = kFollowedSpan;
};

} // namespace zyntra
