#include "scale/tick_labels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zyntra {
namespace {

TEST(FormatTickNumberTest, Table)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {12.345, 2, "12.35"}, // rounded on the 15-digit decimal form, not on the binary value below it
        {-0.5, 1, "-0.5"},
        {7, 0, "7"},
        {0.30000000000000004, 2, "0.30"},
        {0.125, 2, "0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {99.99, 1, "100.0"},
        {-0.001, 2, "0.00"},
        {0, 3, "0.000"},
        {-0.0, 2, "0.00"},
        {-11997, 1, "-11997.0"},
        {3600, 0, "3600"},
        {999999999999999, 0, "999999999999999"},
        {-999999999999999, 2, "-999999999999999.00"},
        {1e15, 0, "1000000000000000"},
        {4503599627370497.0, 0, "4503599627370500"}, // 16 digits: cut to 15 significant ones
        {1e20, 0, "100000000000000000000"},
        {123456789012345678.0, 0, "123456789012346000"},
        {0.000123, 6, "0.000123"},
        {1200, -1, " 1.2E+03"},
        {-4.5e-7, -1, "-4.5E-07"},
        {0, -1, " 0.0E+00"},
        {-0.0, -1, " 0.0E+00"},
        {8e99, -1, " 8.0E+99"},
        {1e100, -1, "********"},
        {9.96e99, -1, "********"}, // rounds up into the third exponent digit
        {1e-99, -1, " 1.0E-99"},
        {1e-100, -1, "********"},
        {9.96e-5, -1, " 1.0E-04"},
        {-1.25, -1, "-1.3E+00"},
        {2e-6, -1, " 2.0E-06"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTickNumber(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
}

TEST(FormatSecondsTest, Table)
{
    struct Case
    {
        double value;
        bool ms;
        const char* text;
    };
    const Case cases[] = {
        {90, false, " 00:01:30"},
        {-0.25, true, "-00:00:00.250"},
        {0, false, " 00:00:00"},
        {0, true, " 00:00:00.000"},
        {90000, false, " 25:00:00"}, // hours do not wrap at 24
        {3661.5, true, " 01:01:01.500"},
        {90.7, false, " 00:01:30"},        // seconds are cut, not rounded
        {59.99999999, false, " 00:01:00"}, // a tick a hair below a minute is that minute
        {0.9996, true, " 00:00:01.000"},   // never ".1000"
        {-3600, false, "-01:00:00"},
        {-1e-12, true, " 00:00:00.000"},
        {1.0000000000000002, true, " 00:00:01.000"},
        // Up to where whole milliseconds fit 64 bits the time is exact; past
        // it every tick would read the same, so they show the overflow mark.
        {9e15, false, " 2500000000000:00:00"},
        {-9e15, true, "-2500000000000:00:00.000"},
        {9.3e15, false, "********"},
        {-1e300, true, "********"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSeconds(c.value, c.ms), c.text) << c.value;
}

TEST(UserTickItemTest, Table)
{
    struct Case
    {
        const char* text;
        int n;
        const char* item;
    };
    const Case cases[] = {
        {"low|mid|high", 1, "low"},
        {"low|mid|high", 2, "mid"},
        {"low|mid|high", 3, "high"},
        {"low|mid|high", 4, "high"},
        {"low|mid|high", 50, "high"},
        {"", 1, ""},
        {"", 3, ""},
        {"a||c", 2, ""},
        {"a||c", 3, "c"},
        {"single", 3, "single"},
        {"a|b|", 3, ""},
        {"a|b|", 9, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserTickItem(c.text, c.n), c.item) << c.text << " #" << c.n;
}

TEST(ApplyInscriptTest, Table)
{
    struct Case
    {
        const char* label;
        const char* inscript;
        const char* text;
    };
    const Case cases[] = {
        {"10", "& kHz", "10 kHz"},
        {"50", "&%", "50%"},
        {"3", "x=", "x=3"},
        {"", "x=", ""},
        {"", "&%", ""},
        {"7", "", "7"},
        {"1", "a&b&c", "a1b&c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyInscript(c.label, c.inscript), c.text) << c.label << " in " << c.inscript;
}

} // namespace
} // namespace zyntra
