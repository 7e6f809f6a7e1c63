#pragma once
// A chart that keeps the measurement's items as a list and fits its range to
// those of the last hour as the window's view does, so the measurement's own rules can be checked
// quickly over hundreds of thousands of ticks.
#include "app/core/sync_measurement.h"

#include <algorithm>
#include <deque>

namespace zyntra::test {

struct FakeItem
{
    bool Move;
    double X, Y;
};

class FakeSyncChart : public SyncChart
{
  public:
    void ClearData() override
    {
        Items.clear();
        LastSample = -1;
        ++Clears;
    }
    void MoveToPoint(double x, double y) override { Items.push_back({true, x, y}); }
    void LineToPoint(double x, double y) override { Items.push_back({false, x, y}); }
    void RemoveFirstItem() override
    {
        if (!Items.empty()) Items.pop_front();
    }
    void MakeFirstItemMove() override
    {
        if (!Items.empty()) Items.front().Move = true;
    }
    // Fits as the window's view does after every sample, unless FitEachSample
    // is false (a long run whose fit is looked at once, at its end).
    void SampleTaken(std::int32_t sampleNumber) override
    {
        LastSample = sampleNumber;
        if (FitEachSample) Fit();
    }
    void Fit()
    {
        // The span followed only, from the newest item back, as the view
        // does: a week of items must not make every tick a week long.
        const double xLo = LastSample >= 0 ? LastSample - kFollowedSpan - 0.5 : -1;
        double minX = 1.7e308, minY = 1.7e308, maxX = -1.7e308, maxY = -1.7e308;
        for (auto it = Items.rbegin(); it != Items.rend() && it->X > xLo; ++it)
            if (it->X > -1 && it->X < 1e10 && it->Y > -1e10 && it->Y < 1e10) {
                minX = std::min(minX, it->X);
                maxX = std::max(maxX, it->X);
                minY = std::min(minY, it->Y);
                maxY = std::max(maxY, it->Y);
            }
        const FittedRange r = FitToData(minX <= maxX, minX, minY, maxX, maxY, LastSample);
        XLow = r.XLow;
        YLow = r.YLow;
        XHigh = r.XHigh;
        YHigh = r.YHigh;
        ++RangeSets;
        ++Redraws;
    }

    std::deque<FakeItem> Items;
    std::int32_t LastSample = -1;
    bool FitEachSample = true;
    long double XLow = 0, YLow = 0, XHigh = 0, YHigh = 0;
    int RangeSets = 0, Redraws = 0, Clears = 0;
};

} // namespace zyntra::test
