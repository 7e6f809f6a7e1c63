// Date/time axes on real raster bitmaps: where labels, dates and the two
// messages land for every scale type, when OnScaleTickDrawn comes, the tick
// list, and label placement at the limits of the pixel range.
#include "platform/recording_canvas.h"
#include "scale/dt_calendar.h"
#include "scale/paint_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zyntra {
namespace {

// Start of every date range below; whole days after it are the midnight ticks, where the tests
// look for 00:00 labels and dates such as 02-01-2000 at Jan1st2000 + 1.
constexpr double Jan1st2000 = 36526;

// Month numbers rather than names, so the texts do not depend on the locale.
void DateAxis(TScale& axis, double low, double high)
{
    // Turns an axis made by Prepare into a date/time axis with a month-number format, and replaces
    // Prepare's 0..1 range with low..high.
    axis.SetLabelType(ftDateTime);
    TDTLabel format;
    format.SetMonthName(false);
    axis.SetDateFormat(format);
    axis.SetRangeLow(low);
    axis.SetRangeHigh(high);
}

// A 240 x 420 axis over three days on each vertical side; labels of sctYL start right of the base
// line and those of sctYR end left of it, with the same 8-pixel gap.
TEST_F(PaintFixture, VerticalDateLabelsSitOnTheirTickWithTheDateAbove)
{
    for (TScaleType type : {sctYL, sctYR}) {
        SCOPED_TRACE(type == sctYL ? "sctYL" : "sctYR");
        Prepare(type, 240, 420);
        DateAxis(A(), Jan1st2000, Jan1st2000 + 3); // 12-hour labels
        Draw();
        const int baseX = type == sctYL ? 20 : 240 - 20 - 1;
        // Left edge of a label: 8 past the base line on the left axis, or the label's whole width
        // plus 8 before it on the right one.
        auto left = [&](const std::string& text) {
            return type == sctYL ? baseX + 8 : baseX - C().TextWidth(text) - 8;
        };
        // A whole day after the start is a midnight tick, which carries both a clock time and a
        // date.
        const int yMidnight = A().ValueToPixel(Jan1st2000 + 1);
        const int h = C().TextHeight("00:00");
        // The time is centred on its tick: its top is half a text height above the tick's pixel.
        EXPECT_TRUE(TextAt(C(), left("00:00"), yMidnight - h / 2, A().Font(), "00:00"));
        const int hd = C().TextHeight("02-01-2000");
        // The date sits one line above the centred time: 3 * (hd / 2) is half a height for
        // centring plus two halves for the line, so hd = 13 gives 18 rather than 19.
        EXPECT_TRUE(TextAt(C(), left("02-01-2000"), yMidnight - 3 * (hd / 2), A().Font(), "02-01-2000"));
        // A noon tick carries only its time, no date.
        const int yNoon = A().ValueToPixel(Jan1st2000 + 1.5);
        EXPECT_TRUE(TextAt(C(), left("12:00"), yNoon - h / 2, A().Font(), "12:00"));
        // Three days at 3-hour steps give 3 * 8 + 1 = 25 values, both ends included.
        EXPECT_EQ(A().NumTicks(), 25) << "every 3-hour tick listed once";
    }
}

// On both horizontal sides the date is one text height beyond the time, away from the base line:
// below it on sctXT, above it on sctXB.
TEST_F(PaintFixture, HorizontalDatesGoOneLineFurtherFromTheBaseLine)
{
    for (TScaleType type : {sctXT, sctXB}) {
        SCOPED_TRACE(type == sctXT ? "sctXT" : "sctXB");
        Prepare(type, 600, 120);
        DateAxis(A(), Jan1st2000, Jan1st2000 + 2);
        Draw();
        const int baseY = type == sctXT ? 20 : 120 - 20 - 1;
        const int x = A().ValueToPixel(Jan1st2000 + 1);
        const int h = C().TextHeight("00:00"), hd = C().TextHeight("02-01-2000");
        // Time labels keep 7 pixels from the base line; on sctXB the label's own height is
        // subtracted as well, so its bottom ends 7 above.
        const int top = type == sctXT ? baseY + 7 : baseY - h - 7;
        // The date starts one time height below the time on sctXT, or one date height above it on
        // sctXB.
        const int dateTop = type == sctXT ? top + h : top - hd;
        // Both texts are centred on the tick's x by subtracting half their width, rounded down.
        EXPECT_TRUE(TextAt(C(), x - C().TextWidth("00:00") / 2, top, A().Font(), "00:00"));
        EXPECT_TRUE(TextAt(C(), x - C().TextWidth("02-01-2000") / 2, dateTop, A().Font(), "02-01-2000"));
    }
}

TEST_F(PaintFixture, CalendarLevelLabelsAndTickLengths)
{
    Prepare(sctXT, 600, 120);
    DateAxis(A(), Jan1st2000, DayNumberOf(2010, 1, 1));
    Draw();
    const int x2004 = A().ValueToPixel(DayNumberOf(2004, 1, 1));
    EXPECT_TRUE(TextAt(C(), x2004 - C().TextWidth("2004") / 2, 27, A().Font(), "2004"));
    // Labelled years 7 pixels long, the short ones between them 4.
    const int x2005 = A().ValueToPixel(DayNumberOf(2005, 1, 1));
    // Pixel 20 + 6 is the last of seven black pixels counted from the base line, and 20 + 7 is the
    // first white one.
    EXPECT_EQ(Pixel(x2004, 20 + 6), clBlack);
    EXPECT_EQ(Pixel(x2004, 20 + 7), White);
    // 2005 falls between labelled years, so its tick is a short one, four pixels long.
    EXPECT_EQ(Pixel(x2005, 20 + 3), clBlack);
    EXPECT_EQ(Pixel(x2005, 20 + 4), White);
    // January 2000 through January 2010, both ends included, gives 11 yearly ticks.
    EXPECT_EQ(A().NumTicks(), 11);
}

// Ranges that cannot be drawn as dates get a message centred on the middle of the range instead of
// ticks; vertical axes split it into several lines, horizontal ones keep a single line.
TEST_F(PaintFixture, MessagesAroundTheMiddleOfTheRange)
{
    struct Case
    {
        const char* name;
        TScaleType type;
        double low, high;
        std::vector<std::string> lines;
    };
    // Ranges are in days, so x / 86400 is x seconds; high below low, as in 10..9, gives the
    // invalid message.
    const Case cases[] = {
        {"invalid, left", sctYL, -693594, 0, {"invalid", "DateTime", "scale"}},
        {"invalid, right", sctYR, -693594, 0, {"invalid", "DateTime", "scale"}},
        {"too short, left", sctYL, 10, 10 + 0.02 / 86400, {"DateTime", "range is", "below 1", "second"}},
        {"too short, right", sctYR, 10, 10 + 0.02 / 86400, {"DateTime", "range is", "below 1", "second"}},
        {"invalid, under the plot", sctXT, 10, 9, {"invalid DateTime scale"}},
        {"invalid, over the plot", sctXB, 10, 9, {"invalid DateTime scale"}},
        {"too short, under the plot", sctXT, 10, 10 + 2.0 / 86400, {"DateTime range is below 1 second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool vertical = c.type == sctYL || c.type == sctYR;
        // Vertical axes get a tall 200 x 400 control, horizontal ones a wide 500 x 100.
        Prepare(c.type, vertical ? 200 : 500, vertical ? 400 : 100);
        DateAxis(A(), c.low, c.high);
        Draw();
        // Halving each end before adding keeps the sum finite even for ends near the limits of a
        // double; the message is placed around this pixel.
        const int m = A().ValueToPixel(c.low / 2 + c.high / 2);
        // A message replaces the scale, so no tick is listed.
        EXPECT_EQ(A().NumTicks(), 0);
        if (!vertical) {
            const int baseY = c.type == sctXT ? 20 : 100 - 20 - 1;
            const std::string& line = c.lines.front();
            // The single line is centred on the midpoint and starts 7 pixels below the base line
            // for both horizontal types.
            EXPECT_TRUE(TextAt(C(), m - C().TextWidth(line) / 2, baseY + 7, A().Font(), line));
            continue;
        }
        // Vertical message lines keep 2 pixels from the base line, on the label side.
        const int baseX = c.type == sctYL ? 20 : 200 - 20 - 1;
        const int h = C().TextHeight("T");
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const std::string& line = c.lines[i];
            const int x = c.type == sctYL ? baseX + 2 : baseX - 2 - C().TextWidth(line);
            // Lines stack downwards from one text height above the midpoint: line i has its top at
            // m - h + i * h.
            EXPECT_TRUE(TextAt(C(), x, m - h + static_cast<int>(i) * h, A().Font(), line)) << line;
        }
    }
}

// Date ticks notify after their label (and date) on both orientations;
// number ticks of vertical axes notify before theirs.
TEST(DateAxisNotificationTest, TickDrawnComesAfterTheLabel)
{
    struct Case
    {
        const char* name;
        TScaleType type;
        TFigType labels;
        int textsAtFirstLabelledTick;
    };
    const Case cases[] = {
        {"date, vertical", sctYL, ftDateTime, 2}, // time and date
        {"date, horizontal", sctXT, ftDateTime, 2},
        {"numbers, vertical", sctYL, ftNum, 0},
        {"numbers, horizontal", sctXT, ftNum, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recording canvas logs calls rather than pixels, so TextOut calls can be counted at
        // each notification.
        RecordingCanvas canvas;
        TScale axis;
        axis.SetPaintLock(true);
        axis.SetOwnerDrawn(true);
        axis.SetTransparent(true);
        axis.SetBounds(0, 0, 400, 400);
        axis.SetScaleType(c.type);
        // With short ticks off, the first notified tick is a labelled one, so the expected counts
        // refer to its label.
        axis.SetShortTicks(false);
        axis.SetLabelType(c.labels);
        axis.SetRangeLow(Jan1st2000);
        axis.SetRangeHigh(Jan1st2000 + 3);
        std::vector<int> texts;
        // The handler gets the canvas by reference; here it only checks that it is the one handed
        // to Paint.
        axis.OnScaleTickDrawn = [&](TObject*, Canvas*& cv, TScaleType, double, int, int) {
            EXPECT_EQ(cv, &canvas);
            texts.push_back(canvas.Count(CanvasCall::TextOut));
        };
        axis.Paint(canvas, {0, 0});
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), c.textsAtFirstLabelledTick);
    }
}

// 130 days with MinTicks 10 give 131 ticks, but the list keeps only the first 50 in drawing order.
TEST_F(PaintFixture, TickListKeepsTheFirstFiftyDays)
{
    Prepare(sctXT, 600, 120);
    DateAxis(A(), Jan1st2000, Jan1st2000 + 130);
    A().SetMinTicks(10); // weekly labels, daily short ticks: 131 ticks
    Draw();
    EXPECT_EQ(A().NumTicks(), 50);
    // TickValue counts from 1: index 1 is the first day, and index 50 is the day 49 days later.
    EXPECT_EQ(A().TickValue(1), Jan1st2000);
    EXPECT_EQ(A().TickValue(50), Jan1st2000 + 49);
}

// Ends one number apart near 1e300, made logarithmic afterwards: the
// logarithms are equal, so the map refuses the range and keeps the linear
// one, which puts every value of it at the pixel limit 2147483647. No tick
// or label of that range is drawn by the kept map.
TEST(LabelPlacementTest, ARangeTheMapRefusesDrawsNoTicksAtThePixelLimit)
{
    RecordingCanvas canvas;
    TScale axis;
    axis.SetPaintLock(true);
    axis.SetOwnerDrawn(true);
    axis.SetTransparent(true);
    axis.SetBounds(0, 0, 300, 100);
    axis.SetScaleType(sctXT);
    axis.SetRangeLow(1e300);
    axis.SetRangeHigh(1e300);
    axis.SetLogarithmic(true);
    axis.Paint(canvas, {0, 0});
    ASSERT_EQ(axis.ValueToPixel(axis.RangeLow()), 2147483647);
    EXPECT_EQ(axis.NumTicks(), 0);
    EXPECT_EQ(canvas.Count(CanvasCall::TextOut), 0);
    // Whatever lines are drawn stay within the control's 300-pixel width.
    for (const CanvasCall& line : canvas.CallsOf(CanvasCall::LineTo))
        EXPECT_LE(line.Points.front().X, 300);
}

} // namespace
} // namespace zyntra
