// The display list's storage under the live pattern and random edits: every
// item, the extent search, the line runs and the Y range of a stretch must
// equal what a plain scan of a plain list gives.
#include "chart/linavo.h"
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace zyntra {
namespace {

struct Extent
{
    double minX, minY, maxX, maxY;
    friend bool operator==(const Extent&, const Extent&) = default;
};

// The extent search written out as the plain loop it replaces.
Extent ScanExtent(const std::vector<TDataItem>& items, int layer, double xLo, double yLo, double xHi,
                  double yHi)
{
    Extent e{1.7e308, 1.7e308, -1.7e308, -1.7e308};
    const auto take = [&](double x, double y) {
        if (xLo < x && x < xHi && yLo < y && y < yHi) {
            e.minX = std::min(e.minX, x);
            e.maxX = std::max(e.maxX, x);
            e.minY = std::min(e.minY, y);
            e.maxY = std::max(e.maxY, y);
        }
    };
    for (const TDataItem& it : items) {
        if (layer != 0 && it.Layer != layer) continue;
        if (it.Kind != ikMoveRel && it.Kind != ikLineRel) take(it.X, it.Y);
        if (it.Kind == ikLine || it.Kind == ikRect || it.Kind == ikBox || it.Kind == ikBar3D ||
            it.Kind == ikArrow)
            take(it.X2, it.Y2);
    }
    return e;
}

bool Continues(const TDataItem& a, const TDataItem& b)
{
    return a.Kind == ikLineTo && b.Kind == ikLineTo && a.Layer == b.Layer && a.ItemClass == b.ItemClass &&
           a.Color == b.Color && a.PenStyle == b.PenStyle && a.LineWidth == b.LineWidth && b.X >= a.X;
}

class StoreModel
{
  public:
    explicit StoreModel(unsigned seed) : rng_(seed) {}

    double Value()
    {
        // Mostly ordinary numbers, now and then a spike, a NaN or an infinity.
        const int kind = Pick(100);
        if (kind == 0) return std::numeric_limits<double>::quiet_NaN();
        if (kind == 1) return Pick(2) ? std::numeric_limits<double>::infinity() : -1e300;
        if (kind < 5) return Pick(2) ? 1e9 : -1e9;
        return static_cast<double>(Pick(2001)) - 1000;
    }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // One random operation on the chart, mirrored on the plain list.
    void Step(TLinavo& c, std::vector<TDataItem>& mirror)
    {
        const int op = Pick(100);
        if (op < 45) {
            // The live pattern: a line-to at the next X, now and then a step back.
            nextX_ += Pick(10) == 0 ? -3 : 1;
            c.SetCurrentLayer(Pick(20) == 0 ? 2 : 1);
            c.SetDataColor(Pick(30) == 0 ? clRed : clNavy);
            c.LineToPoint(nextX_, Value());
        } else if (op < 75) {
            c.RemoveFirstItem();
        } else if (op < 80) {
            c.RemoveItem(Pick(std::max(1, c.ItemCount())));
        } else if (op < 85) {
            c.MoveToPoint(nextX_, Value());
        } else if (op < 90) {
            c.AddLine(Value(), Value(), Value(), Value());
        } else if (op < 93) {
            c.LineRelative(Value(), Value());
        } else if (op < 96 && c.ItemCount() > 0) {
            TDataItem& it = c.Item(Pick(c.ItemCount()));
            it.Y = Value();
            it.Layer = 1 + Pick(3);
        } else if (op < 97) {
            c.ClearData();
        } else {
            c.AddEllipse(Value(), Value(), 5, 5);
        }
        mirror.assign(c.Items(), c.Items() + c.ItemCount());
    }

  private:
    std::mt19937 rng_;
    double nextX_ = 0;
};

void ExpectSameAsScan(const TLinavo& c, const std::vector<TDataItem>& mirror, const char* when)
{
    struct Limits
    {
        int layer;
        double xLo, yLo, xHi, yHi;
    };
    const Limits cases[] = {
        {0, -1, -1e10, 1e10, 1e10}, // the measurement's own call
        {1, -1, -1e10, 1e10, 1e10}, // one layer
        {2, -1e308, -1e308, 1e308, 1e308},
        {0, -1e308, -500, 1e308, 500}, // limits that cut through the data
        {3, 100, -1e308, 400, 1e308},
        {0, -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
         std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
    };
    for (const Limits& l : cases) {
        Extent got;
        c.FindDataRange(l.layer, got.minX, l.xLo, l.yLo, l.xHi, l.yHi, got.minY, got.maxX, got.maxY);
        const Extent want = ScanExtent(mirror, l.layer, l.xLo, l.yLo, l.xHi, l.yHi);
        ASSERT_EQ(got, want) << when << ", layer " << l.layer << ", x " << l.xLo << ".." << l.xHi << ", y "
                             << l.yLo << ".." << l.yHi;
    }
}

TEST(DataStore, RandomListsGiveTheExtentAndRunsOfAFullScan)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        StoreModel model(seed);
        TLinavo c;
        c.SetAllocSize(model.Pick(2) ? 7 : 1000);
        std::vector<TDataItem> mirror;
        for (int i = 0; i < 300; ++i) // a list to start from
            c.LineToPoint(i, model.Value());
        mirror.assign(c.Items(), c.Items() + c.ItemCount());
        for (int step = 0; step < 4000; ++step) {
            model.Step(c, mirror);
            ASSERT_EQ(c.ItemCount(), static_cast<int>(mirror.size()));
            if (step % 7 == 0) ExpectSameAsScan(c, mirror, "after a step");
            if (step % 13 == 0 && !mirror.empty()) {
                const int from = model.Pick(c.ItemCount());
                int end = from + 1;
                while (end < c.ItemCount() && Continues(mirror[end - 1], mirror[end]))
                    ++end;
                ASSERT_EQ(c.Store().RunEnd(from), end) << "seed " << seed << " step " << step;
                const int first = model.Pick(c.ItemCount()),
                          last = first + model.Pick(c.ItemCount() - first + 1);
                double lo, hi;
                const bool ordered = c.Store().RangeY(first, last, lo, hi);
                bool nan = false;
                double wantLo = std::numeric_limits<double>::infinity(), wantHi = -wantLo;
                for (int i = first; i < last; ++i) {
                    nan = nan || std::isnan(mirror[i].Y) || std::isnan(mirror[i].X);
                    wantLo = std::min(wantLo, mirror[i].Y);
                    wantHi = std::max(wantHi, mirror[i].Y);
                }
                ASSERT_EQ(ordered, !nan);
                if (!nan) {
                    ASSERT_EQ(lo, wantLo);
                    ASSERT_EQ(hi, wantHi);
                }
            }
        }
    }
}

TEST(DataStore, DroppingTheFirstItemKeepsEveryItemAndTheCapacity)
{
    // The live pattern over many times the list's length: the first append
    // to the full list grows it once, then the storage is reused and items
    // keep their order.
    TLinavo c;
    c.SetAllocSize(100);
    for (int i = 0; i < 1000; ++i)
        c.LineToPoint(i, i % 17);
    for (int i = 1000; i < 20000; ++i) {
        c.LineToPoint(i, i % 17);
        c.RemoveFirstItem();
    }
    EXPECT_EQ(c.Capacity(), 1100);
    ASSERT_EQ(c.ItemCount(), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(c.Item(i).X, 19000 + i);
    double minX, minY, maxX, maxY;
    c.FindDataRange(0, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
    EXPECT_EQ(minX, 19000);
    EXPECT_EQ(maxX, 19999);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 16);
}

TEST(DataStore, SharedListsSeeOneExtent)
{
    testing::RecordingDialogs dialogs;
    Services services;
    services.Operator = &dialogs;
    TLinavo owner(services), user(services);
    user.SetUseDataOf(&owner);
    for (int i = 0; i < 500; ++i)
        user.LineToPoint(i, i);
    for (int i = 0; i < 100; ++i)
        owner.RemoveFirstItem();
    user.Item(0).Y = -50; // an edit through one chart shows in the other's extent
    double minX, minY, maxX, maxY;
    owner.FindDataRange(0, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
    EXPECT_EQ(minX, 100);
    EXPECT_EQ(minY, -50);
    EXPECT_EQ(maxY, 499);
    user.SetUseDataOf(nullptr); // the user keeps its copy; the owner goes on alone
    owner.RemoveFirstItem();
    user.FindDataRange(0, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
    EXPECT_EQ(minY, -50);
    owner.FindDataRange(0, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
    EXPECT_EQ(minY, 101);
}

} // namespace
} // namespace zyntra
