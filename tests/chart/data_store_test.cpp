// The display list's storage under the live pattern and random edits: every
// item, the extent search, the line runs and the Y range of a stretch must
// equal what a plain scan of a plain list gives; and a long line run must
// stay within its memory bound, filled and live.
#include "chart/column_extents.h"
#include "chart/linavo.h"
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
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

// Field by field, a NaN equal to itself and -0 apart from 0: what was
// stored is what is read back.
bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool SameItem(const TDataItem& a, const TDataItem& b)
{
    return SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && SameBits(a.X2, b.X2) && SameBits(a.Y2, b.Y2) &&
           a.Color == b.Color && a.FillColor == b.FillColor && a.EdgeColor1 == b.EdgeColor1 &&
           a.EdgeColor2 == b.EdgeColor2 && a.PenStyle == b.PenStyle && a.LineWidth == b.LineWidth &&
           a.ItemClass == b.ItemClass && a.Kind == b.Kind && a.Layer == b.Layer &&
           a.Transparent == b.Transparent && a.FrameStyle == b.FrameStyle && a.Text.Str() == b.Text.Str() &&
           a.Size == b.Size && a.Depth == b.Depth && a.MarkType == b.MarkType;
}

void ExpectSameItems(const TLinavo& c, const std::vector<TDataItem>& mirror, const char* when)
{
    ASSERT_EQ(c.ItemCount(), static_cast<int>(mirror.size())) << when;
    for (int i = 0; i < c.ItemCount(); ++i)
        ASSERT_TRUE(SameItem(c.Item(i), mirror[static_cast<std::size_t>(i)])) << when << ", item " << i;
}

class StoreModel
{
  public:
    explicit StoreModel(unsigned seed) : rng_(seed) {}

    double Value()
    {
        // Mostly ordinary numbers, now and then a spike, a NaN, an infinity
        // or a negative zero.
        const int kind = Pick(100);
        if (kind == 0) return std::numeric_limits<double>::quiet_NaN();
        if (kind == 1) return Pick(2) ? std::numeric_limits<double>::infinity() : -1e300;
        if (kind == 2) return -0.0;
        if (kind < 5) return Pick(2) ? 1e9 : -1e9;
        return static_cast<double>(Pick(2001)) - 1000;
    }
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // One random operation on the chart, repeated on the plain list.
    void Step(TLinavo& c, std::vector<TDataItem>& mirror)
    {
        const auto append = [&](TDataItem it) { mirror.push_back(it); };
        const auto item = [&](std::uint8_t kind, double x, double y, double x2 = 0, double y2 = 0) {
            TDataItem it = c.NewItem(kind);
            it.X = x;
            it.Y = y;
            it.X2 = x2;
            it.Y2 = y2;
            return it;
        };
        if (c.ItemCount() > 400) {
            // As the live chart keeps its length: the head moves on over
            // chunks of slots, and the slot numbers start again.
            c.RemoveFirstItem();
            mirror.erase(mirror.begin());
        }
        const int op = Pick(100);
        if (op < 45) {
            // The live pattern: a line-to at the next X, now and then a step
            // back, another layer, colour or a fill colour (which a run
            // does not look at).
            nextX_ += Pick(10) == 0 ? -3 : 1;
            c.SetCurrentLayer(Pick(20) == 0 ? 2 : 1);
            c.SetDataColor(Pick(30) == 0 ? clRed : clNavy);
            c.SetFillColor(Pick(15) == 0 ? clYellow : clSilver);
            const double y = Value();
            c.LineToPoint(nextX_, y);
            append(item(ikLineTo, nextX_, y));
        } else if (op < 75) {
            c.RemoveFirstItem();
            if (!mirror.empty()) mirror.erase(mirror.begin());
        } else if (op < 80) {
            const int k = Pick(std::max(1, c.ItemCount()));
            c.RemoveItem(k);
            if (k < static_cast<int>(mirror.size())) mirror.erase(mirror.begin() + k);
        } else if (op < 85) {
            const double y = Value();
            c.MoveToPoint(nextX_, y);
            append(item(ikMoveTo, nextX_, y));
        } else if (op < 88) {
            const double x1 = Value(), y1 = Value(), x2 = Value(), y2 = Value();
            c.AddLine(x1, y1, x2, y2);
            append(item(ikLine, x1, y1, x2, y2));
        } else if (op < 90) {
            const double x = Value(), y = Value();
            const std::string text = "t" + std::to_string(Pick(40));
            const int size = 8 + Pick(3);
            c.AddText(x, y, text, size);
            TDataItem it = item(ikText, x, y);
            it.Text = text;
            it.Size = size;
            append(it);
        } else if (op < 93) {
            const double dx = Value(), dy = Value();
            c.LineRelative(dx, dy);
            append(item(ikLineRel, dx, dy));
        } else if (op < 96 && c.ItemCount() > 0) {
            // A change of points, layer, kind or a field no run looks at.
            const int k = Pick(c.ItemCount());
            TDataItem it = c.Item(k);
            it.Y = Value();
            it.Layer = 1 + Pick(3);
            if (Pick(4) == 0) it.Kind = Pick(2) ? ikLineTo : ikMark;
            if (Pick(4) == 0) it.X2 = Value();
            if (Pick(4) == 0) it.Depth = Pick(3);
            c.SetItem(k, it);
            mirror[static_cast<std::size_t>(k)] = it;
        } else if (op < 97 && Pick(200) == 0) {
            // Rarely, so that lists grow long.
            c.ClearData();
            mirror.clear();
        } else {
            const double x = Value(), y = Value();
            c.AddEllipse(x, y, 5, 5);
            append(item(ikEllipse, x, y, 5, 5));
        }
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

TEST(DataStore, RandomListsKeepEveryItemAndGiveTheExtentAndRunsOfAFullScan)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        StoreModel model(seed);
        TLinavo c;
        c.SetAllocSize(model.Pick(2) ? 7 : 1000);
        std::vector<TDataItem> mirror;
        for (int i = 0; i < 300; ++i) { // a list to start from
            c.LineToPoint(i, model.Value());
            mirror.push_back(c.Item(i));
        }
        for (int step = 0; step < 12000; ++step) {
            model.Step(c, mirror);
            ASSERT_EQ(c.ItemCount(), static_cast<int>(mirror.size()));
            if (step % 7 == 0) {
                ExpectSameItems(c, mirror, "after a step");
                ExpectSameAsScan(c, mirror, "after a step");
            }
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

TEST(DataStore, TheYRangeOfLongStretchesIsTheScansWhileTheListSlides)
{
    // A live list of 40,000 items sliding over the slots: stretches from a
    // few items to most of the list start and end anywhere in the levels of
    // summaries (groups, blocks, pages, the tree above many pages), after
    // an item changes in place and with a NaN and a point of a relative
    // item among them.
    constexpr int N = 40000;
    TLinavo c;
    const auto y = [](int i) { return std::round(40 * std::sin(i / 300.0) + ((i * 7919) % 23)); };
    for (int i = 0; i < N; ++i)
        c.LineToPoint(i, y(i));
    struct Stretch
    {
        int first, last;
    };
    const Stretch stretches[] = {{0, N},
                                 {1, N - 1},
                                 {5, 9},
                                 {250, 530},
                                 {255, 257},
                                 {256, 512},
                                 {300, 20000},
                                 {4095, 4097 + 256 * 70},
                                 {7, 256 * 64 + 9},
                                 {7, 256 * 65 + 9},
                                 {N - 300, N},
                                 {1000, 1000}};
    const auto check = [&](const char* when) {
        for (const Stretch& s : stretches) {
            double lo, hi;
            const bool ordered = c.Store().RangeY(s.first, s.last, lo, hi);
            bool nan = false;
            double wantLo = std::numeric_limits<double>::infinity(), wantHi = -wantLo;
            for (int i = s.first; i < s.last; ++i) {
                const TDataItem it = c.Item(i);
                nan = nan || std::isnan(it.X) || std::isnan(it.Y);
                wantLo = std::min(wantLo, it.Y);
                wantHi = std::max(wantHi, it.Y);
            }
            ASSERT_EQ(ordered, !nan) << when << ", items " << s.first << ".." << s.last;
            if (nan) continue;
            ASSERT_EQ(lo, wantLo) << when << ", items " << s.first << ".." << s.last;
            ASSERT_EQ(hi, wantHi) << when << ", items " << s.first << ".." << s.last;
        }
    };
    check("filled");
    int next = N;
    for (int step = 0; step < 700; ++step, ++next) { // the head crosses pages
        c.LineToPoint(next, y(next));
        c.RemoveFirstItem();
    }
    check("slid");
    TDataItem high = c.Item(20000);
    high.Y = 1e6; // a new highest value deep inside
    c.SetItem(20000, high);
    check("one item raised");
    TDataItem low = c.Item(257);
    low.Y = -1e6;
    c.SetItem(257, low);
    check("one item lowered");
    TDataItem rel = c.Item(30000);
    rel.Kind = ikLineRel; // counts another point than its first
    c.SetItem(30000, rel);
    check("a relative item");
    TDataItem nan = c.Item(12345);
    nan.Y = std::numeric_limits<double>::quiet_NaN();
    c.SetItem(12345, nan);
    check("a NaN");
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
    TDataItem first = user.Item(0);
    first.Y = -50;
    user.SetItem(0, first); // an edit through one chart shows in the other's extent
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

// A million line-to items, filled as a live chart fills (the extent looked
// up now and then, which builds the tree), then a stretch of live ticks:
// what the list holds, its tables and tree included, stays at 40 bytes an
// item, and filling it never held more than half as much again as the
// filled list.
TEST(DataStore, AMillionLineItemsStayWithinTheirMemoryBound)
{
    constexpr int n = 1000000;
    TLinavo c;
    double minX, minY, maxX, maxY;
    c.MoveToPoint(0, 0);
    for (int i = 1; i < n; ++i) {
        c.LineToPoint(i, (i * 7919LL) % 211);
        if (i % 4096 == 0) c.FindDataRange(0, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
    }
    const std::size_t filled = c.Store().HeldBytes();
    EXPECT_LE(static_cast<double>(c.Store().PeakHeldBytes()), 1.5 * static_cast<double>(filled));
    for (int i = n; i < n + 20000; ++i) {
        c.LineToPoint(i, (i * 7919LL) % 211);
        c.RemoveFirstItem();
        c.FindDataRange(0, minX, -1, -1e10, 1e10, 1e10, minY, maxX, maxY);
    }
    ASSERT_EQ(c.ItemCount(), n);
    EXPECT_EQ(c.Store().RunEnd(1), n) << "one run to the end";
    EXPECT_EQ(minX, 20000);
    EXPECT_EQ(maxX, n + 19999);
    EXPECT_LE(c.Store().HeldBytes(), 40u * n);
    EXPECT_EQ(c.Item(n - 1).X, n + 19999) << "the newest item reads back";
}

// The fields other than the points are kept once for all the items that
// share them: a list of marks costs what a line run does, and items with a
// second point only add it to their own stretch of slots.
TEST(DataStore, SharedFieldsCostNothingPerItem)
{
    constexpr int n = 100000;
    TLinavo lines, marks, mixed;
    for (int i = 0; i < n; ++i) {
        lines.LineToPoint(i, i % 100);
        marks.AddMark(i, i % 100, 3);
        if (i == n / 2)
            mixed.AddRect(i, 0, i + 1, 1);
        else
            mixed.LineToPoint(i, i % 100);
    }
    const double perLine = static_cast<double>(lines.Store().HeldBytes()) / n;
    EXPECT_LE(perLine, 24) << "points and a table number per slot";
    EXPECT_LE(static_cast<double>(marks.Store().HeldBytes()) / n, perLine + 1);
    EXPECT_LE(static_cast<double>(mixed.Store().HeldBytes()) / n, perLine + 1);
    EXPECT_EQ(mixed.Item(n / 2).X2, n / 2 + 1);
    EXPECT_EQ(mixed.Item(n / 2 + 1).X2, 0);
    EXPECT_EQ(marks.Item(n - 1).MarkType, 3);
    // Emptied, the list holds no slots.
    const std::size_t before = lines.Store().HeldBytes();
    lines.ClearData();
    EXPECT_LT(lines.Store().HeldBytes(), before / 100);
}

// Column extents kept from one walk to the next give the store's answer for
// every stretch, whatever happened between the walks.
TEST(ColumnExtents, GiveTheStoresRangeWhateverHappensBetweenWalks)
{
    auto store = std::make_shared<TDataStore>();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-10, 10);
    long next = 0;
    const auto append = [&](double y) {
        TDataItem it;
        it.Kind = ikLineTo;
        it.X = static_cast<double>(next++);
        it.Y = y;
        store->Append(1000, it);
    };
    for (int i = 0; i < 5000; ++i)
        append(noise(rng));
    struct Between
    {
        const char* what;
        int slide;      // items appended and dropped from the front
        int jitter;     // column edges move by up to this many items more
        double arrives; // the value of the items appended (0: noise)
        bool edit;      // an item inside a column is replaced
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const Between cases[] = {
        {"nothing", 0, 0, 0, false},
        {"a live tick", 1, 0, 0, false},
        {"ticks missed, extremes leaving", 5, 0, 0, false},
        {"columns that breathe", 1, 3, 0, false},
        {"far more than a column moved", 60, 0, 0, false},
        {"a new highest value", 1, 0, 1e6, false},
        {"a NaN arrives", 1, 0, nan, false},
        {"a live tick after the NaN", 1, 0, 0, false},
        {"an item replaced", 0, 0, 0, true},
        {"a live tick after the edit", 1, 0, 0, false},
    };
    TColumnExtents extents;
    std::uniform_int_distribution<int> jitterOf(-3, 3);
    // Widths that divide the list: the last column, where items arrive, is
    // as wide as the others. Columns of 10 are short enough to be read
    // from the store whole.
    for (const int width : {10, 40, 50, 100, 125}) {
        for (const Between& b : cases) {
            for (int k = 0; k < b.slide; ++k) {
                append(b.arrives == 0 ? noise(rng) : b.arrives);
                store->Remove(0);
            }
            if (b.edit) {
                TDataItem it = (*store)[2500];
                it.Y = -1e6;
                store->Set(2500, it);
            }
            extents.StartWalk(store);
            for (int first = 0; first < store->Count();) {
                const int last = std::min(store->Count(), first + width + (b.jitter ? jitterOf(rng) : 0));
                double lo, hi, wantLo, wantHi;
                const bool ordered = extents.RangeY(*store, first, last, lo, hi);
                const bool want = store->RangeY(first, last, wantLo, wantHi);
                ASSERT_EQ(ordered, want) << b.what << ", items " << first << ".." << last;
                if (want) {
                    ASSERT_EQ(lo, wantLo) << b.what << ", items " << first << ".." << last;
                    ASSERT_EQ(hi, wantHi) << b.what << ", items " << first << ".." << last;
                }
                first = std::max(last, first + 1);
            }
        }
    }
    // Another store at once: nothing of the first is taken for it.
    auto other = std::make_shared<TDataStore>();
    for (int i = 0; i < 100; ++i) {
        TDataItem it;
        it.Kind = ikLineTo;
        it.X = i;
        it.Y = 1000 + i;
        other->Append(1000, it);
    }
    extents.StartWalk(other);
    double lo, hi;
    ASSERT_TRUE(extents.RangeY(*other, 10, 47, lo, hi));
    EXPECT_EQ(lo, 1010);
    EXPECT_EQ(hi, 1046);
}

} // namespace
} // namespace zyntra
