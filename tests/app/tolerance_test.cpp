// The sync tolerance: which offsets are outside, the counts, the alarm once
// per excursion, and the numbers band's text.
#include "app/core/tolerance.h"

#include <gtest/gtest.h>

#include <vector>

namespace zyntra {
namespace {

TEST(Tolerance, CountsAndRaisesTheAlarmOncePerExcursion)
{
    const struct
    {
        int Limit;
        std::vector<double> Values;
        std::vector<int> Alarms; // indexes of samples that begin an excursion
        std::int64_t Outside;
        bool LatestOutside;
    } cases[] = {
        {50, {0, 10, -50, 50}, {}, 0, false}, // the limit itself is inside
        {50, {0, 51, 60, 70, 0, -51, -52}, {1, 5}, 5, true},
        {50, {-51, 0}, {0}, 1, false},     // the first sample may begin one
        {50, {51, -51, 51}, {0}, 3, true}, // crossing to the other side is the same excursion
        {1, {0, 1, -1, 2, 1, -2}, {3, 5}, 2, true},
        {50, {}, {}, 0, false},
    };
    for (const auto& c : cases) {
        ToleranceWatch w;
        w.SetLimitUs(c.Limit);
        std::vector<int> alarms;
        for (std::size_t i = 0; i < c.Values.size(); ++i)
            if (w.Add(c.Values[i])) alarms.push_back(static_cast<int>(i));
        EXPECT_EQ(alarms, c.Alarms) << c.Limit;
        EXPECT_EQ(w.Outside(), c.Outside);
        EXPECT_EQ(w.Counted(), static_cast<std::int64_t>(c.Values.size()));
        EXPECT_EQ(w.LatestOutside(), c.LatestOutside);
    }
}

TEST(Tolerance, WithoutALimitNothingIsOutsideAndANewLimitCountsAgain)
{
    ToleranceWatch w;
    EXPECT_FALSE(w.Active());
    EXPECT_FALSE(w.Add(1e9));
    EXPECT_EQ(w.Outside(), 0);
    w.SetLimitUs(10);
    EXPECT_TRUE(w.Add(11));
    w.SetLimitUs(20);
    EXPECT_EQ(w.Counted(), 0);
    EXPECT_FALSE(w.LatestOutside());
    EXPECT_FALSE(w.Add(11));
    EXPECT_FALSE(OutsideTolerance(1e9, 0));
}

TEST(Tolerance, BandTextNeverRoundsAnOutsideSampleAway)
{
    const struct
    {
        std::int64_t Outside, Counted;
        const char* Text;
    } cases[] = {
        {0, 0, "Outside +-50 us: 0 (0 %)"},
        {0, 3600, "Outside +-50 us: 0 (0 %)"},
        {12, 3600, "Outside +-50 us: 12 (0.33 %)"},
        {1, 604800, "Outside +-50 us: 1 (<0.01 %)"},
        {604799, 604800, "Outside +-50 us: 604799 (>99.99 %)"},
        {3600, 3600, "Outside +-50 us: 3600 (100 %)"},
        {1, 3, "Outside +-50 us: 1 (33.33 %)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToleranceText(50, c.Outside, c.Counted, "."), c.Text);
        // The window's band takes the desktop's separator; nothing else in
        // the line changes with it.
        std::string comma = c.Text;
        if (const std::size_t point = comma.find('.'); point != std::string::npos) comma[point] = ',';
        EXPECT_EQ(ToleranceText(50, c.Outside, c.Counted, ","), comma);
    }
}

TEST(Tolerance, TypedLimitsAreWholeMicroseconds)
{
    int v = 0;
    for (const char* good : {"1", "50", "1000000"}) {
        EXPECT_TRUE(ParseToleranceUs(good, v)) << good;
        EXPECT_EQ(std::to_string(v), good);
    }
    for (const char* bad : {"", "0", "-5", "1000001", "5.5", "50us", " 5", "99999999999"})
        EXPECT_FALSE(ParseToleranceUs(bad, v)) << bad;
}

} // namespace
} // namespace zyntra
