// Axis labels are read whole or not at all: a label that would cross the
// control's edge, or run into a label drawn before it, is left out while its
// tick stays; the ticks of date/time axes stay on the axis. Checked on
// recording canvases, with each label's box measured as the canvas draws it.
#include "platform/recording_canvas.h"
#include "platform/textmeasure.h"
#include "scale/dt_calendar.h"
#include "scale/scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace zyntra {
namespace {

struct Box
{
    int Left, Top, Right, Bottom;
    std::string Text;
};

std::vector<Box> LabelBoxes(const RecordingCanvas& canvas)
{
    std::vector<Box> boxes;
    for (const CanvasCall& c : canvas.CallsOf(CanvasCall::TextOut)) {
        const TPoint at = c.Points.front();
        boxes.push_back({at.X, at.Y, at.X + canvas.Measurer().Width(c.Font, c.Text),
                         at.Y + canvas.Measurer().Height(c.Font, c.Text), c.Text});
    }
    return boxes;
}

// Every label inside width x height and clear of every other one.
::testing::AssertionResult WholeAndApart(const RecordingCanvas& canvas, int width, int height)
{
    const std::vector<Box> boxes = LabelBoxes(canvas);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i];
        if (a.Left < 0 || a.Top < 0 || a.Right > width || a.Bottom > height)
            return ::testing::AssertionFailure()
                   << "\"" << a.Text << "\" at " << a.Left << "," << a.Top << " crosses the control's edge";
        for (std::size_t j = 0; j < i; ++j) {
            const Box& b = boxes[j];
            // Cells may share one row, the leading below the glyphs: a date
            // sits so on its clock time.
            if (a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom - 1 && b.Top < a.Bottom - 1)
                return ::testing::AssertionFailure()
                       << "\"" << a.Text << "\" at " << a.Left << "," << a.Top << " overlaps \"" << b.Text
                       << "\" at " << b.Left << "," << b.Top;
        }
    }
    return ::testing::AssertionSuccess();
}

struct Axis
{
    explicit Axis(TScaleType type, int width, int height)
    {
        scale.SetPaintLock(true);
        scale.SetOwnerDrawn(true);
        scale.SetTransparent(true);
        scale.SetBounds(0, 0, width, height);
        scale.SetScaleType(type);
    }
    void Draw(double low, double high)
    {
        canvas.Clear();
        scale.SetRangeLow(low);
        scale.SetRangeHigh(high);
        scale.Paint(canvas, {0, 0});
    }
    // Tick lines, as (along-axis pixel) pairs of their two ends, base line excluded.
    std::vector<int> TickPixels(bool vertical) const
    {
        std::vector<int> along;
        const std::vector<CanvasCall>& calls = canvas.Calls();
        for (std::size_t i = 1; i < calls.size(); ++i) {
            if (calls[i].Kind != CanvasCall::LineTo || calls[i - 1].Kind != CanvasCall::MoveTo) continue;
            const TPoint from = calls[i - 1].Points.front(), to = calls[i].Points.front();
            // A tick runs across the axis; the base line runs along it.
            if (vertical ? from.Y != to.Y : from.X != to.X) continue;
            along.push_back(vertical ? from.Y : from.X);
        }
        return along;
    }
    RecordingCanvas canvas;
    TScale scale;
};

TEST(LabelRoom, NumberLabelsThatWouldCrossTheEdgeAreLeftOutWhole)
{
    // A Y axis with its base line 30 pixels from the control's left edge:
    // offsets near -12000 need more room than that, small ones do not.
    struct Case
    {
        double Low, High;
        int BaseX;
        bool LabelsFit;
    } const cases[] = {
        {-12010, -11990, 30, false}, {-147.0, -146.8, 30, false}, {-2e6, -1e6, 30, false},
        {0, 10, 30, true},           {-12010, -11990, 70, true},  {-2e6, 2e6, 70, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Low) + ".." + std::to_string(c.High) + " base " +
                     std::to_string(c.BaseX));
        Axis a(sctYR, 300, 200);
        a.scale.SetMarginRight(300 - c.BaseX - 1);
        a.Draw(c.Low, c.High);
        EXPECT_TRUE(WholeAndApart(a.canvas, 300, 200));
        const std::size_t labels = LabelBoxes(a.canvas).size();
        if (c.LabelsFit)
            EXPECT_GE(labels, 3u);
        else
            EXPECT_EQ(labels, 0u) << "every label of this range is wider than the room";
        // The ticks stay whether their labels are drawn or not.
        EXPECT_GE(a.TickPixels(true).size(), 3u);
        EXPECT_GE(a.scale.NumTicks(), 3);
    }
}

TEST(LabelRoom, ElapsedTimeAndNumberLabelsOnANarrowAxisDoNotRunIntoEachOther)
{
    for (int width : {160, 240, 400}) {
        for (int minTicks = 2; minTicks <= 10; ++minTicks) {
            for (TFigType type : {ftTime, ftNum}) {
                SCOPED_TRACE(std::to_string(width) + " px, MinTicks " + std::to_string(minTicks));
                Axis a(sctXB, width, 60);
                a.scale.SetMarginLeft(20);
                a.scale.SetMarginRight(10);
                a.scale.SetMinTicks(minTicks);
                a.scale.SetLabelType(type);
                for (double high : {59.0, 600.0, 3599.0, 86399.0, 1e6}) {
                    a.Draw(0, high);
                    EXPECT_TRUE(WholeAndApart(a.canvas, width, 60)) << "0.." << high;
                    EXPECT_FALSE(LabelBoxes(a.canvas).empty()) << "0.." << high;
                }
            }
        }
    }
}

// A small deterministic generator, so that a failure can be replayed.
struct Lcg
{
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    double Next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

TEST(LabelRoom, DateAxesKeepTicksOnTheAxisAndLabelsApartOverGeneratedRanges)
{
    // Lengths from a fraction of a second to centuries, starts anywhere in
    // 1990..2040, on a long vertical axis and a 400-pixel horizontal one.
    struct Shape
    {
        TScaleType Type;
        int Width, Height;
        double ShortestSeconds;
    } const shapes[] = {
        {sctYL, 260, 4000, 0.05}, {sctYR, 260, 4000, 0.05}, {sctXB, 400, 80, 4.0}, {sctXT, 400, 80, 4.0}};
    const double start = DayNumberOf(1990, 1, 1), end = DayNumberOf(2040, 1, 1);
    Lcg random;
    int overlapsSeen = 0, offAxis = 0, drawn = 0;
    for (const Shape& s : shapes) {
        const bool vertical = s.Type == sctYL || s.Type == sctYR;
        Axis a(s.Type, s.Width, s.Height);
        a.scale.SetLabelType(ftDateTime);
        TDTLabel format;
        format.SetMonthName(false);
        a.scale.SetDateFormat(format);
        for (int n = 0; n < 600; ++n) {
            const double lengthDays = s.ShortestSeconds / 86400.0 *
                                      std::pow(10.0, random.Next() * std::log10(3e9 / s.ShortestSeconds));
            const double low = start + random.Next() * (end - start);
            a.scale.SetMinTicks(2 + static_cast<int>(random.Next() * 9));
            a.Draw(low, low + lengthDays);
            const int first = a.scale.ValueToPixel(low), last = a.scale.ValueToPixel(low + lengthDays);
            const int lo = std::min(first, last), hi = std::max(first, last);
            std::ostringstream range;
            range.precision(17);
            range << low << " + " << lengthDays << " days, MinTicks " << a.scale.MinTicks();
            for (int p : a.TickPixels(vertical))
                if (p < lo - 1 || p > hi + 1) {
                    ++offAxis;
                    ADD_FAILURE() << "tick at " << p << " outside " << lo << ".." << hi << ": "
                                  << range.str();
                    break;
                }
            const ::testing::AssertionResult apart = WholeAndApart(a.canvas, s.Width, s.Height);
            if (!apart) {
                ++overlapsSeen;
                ADD_FAILURE() << apart.message() << ": " << range.str();
            }
            if (!LabelBoxes(a.canvas).empty()) ++drawn;
            if (offAxis + overlapsSeen > 5) FAIL() << "more failures left out";
        }
    }
    // Leaving labels out must not leave whole axes bare.
    EXPECT_GT(drawn, 4 * 600 * 9 / 10);
}

} // namespace
} // namespace zyntra
