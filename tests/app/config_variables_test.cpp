/*
 * Tests the table of nineteen configuration variables and the conversions built on it.
 * EncodeVariable turns typed text into a raw register value plus an InRange flag, and
 * FormatVariable turns a raw value back into text. Further cases check round trips in a comma
 * locale, the range AcceptedInput reports against what EncodeVariable accepts, WriteLimitsText,
 * and VariableValue. Rows are looked up by index through FindConfigVariable. The fixture's
 * separator starts as "." and is switched to "," in one test.
 */
#include "app/core/config_variables.h"
#include "app/core/number_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zyntra {
namespace {

class ConfigVariableConversion : public ::testing::Test
{
  protected:
    std::string separator = ".";
    // Dereferences without a check, so it may only be called with 0..18; -1 and 19 give nullptr,
    // as the first test shows.
    static const ConfigVariable& Row(int i) { return *FindConfigVariable(i); }
};

TEST_F(ConfigVariableConversion, TheListHoldsNineteenRowsInOrder)
{
    ASSERT_EQ(ConfigVariables().size(), 19u);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(ConfigVariables()[static_cast<std::size_t>(i)].Index, i);
    EXPECT_EQ(FindConfigVariable(-1), nullptr);
    EXPECT_EQ(FindConfigVariable(19), nullptr);
    // The command words sit two addresses above their list position.
    for (int i = 7; i <= 16; ++i)
        EXPECT_EQ(Row(i).WriteAddress, i + 2) << i;
    // Row 17 reads and writes at different addresses, unlike the command words.
    EXPECT_EQ(Row(17).ReadAddress, 102);
    EXPECT_EQ(Row(17).WriteAddress, 98);
}

TEST_F(ConfigVariableConversion, TypedTextToRegisterValue)
{
    struct Case
    {
        int row;
        const char* text;
        bool inRange;
        std::uint32_t raw;
    } cases[] = {
        {0, "$F", true, 15},
        {0, "16", false, 0},
        {0, "65536", false, 0},
        {0, "-1", false, 0},
        {1, "255", true, 255},
        {1, "$100", false, 0},
        {3, "399.9995", true, 799999},
        {3, "400", false, 0},
        {3, "-0.1", false, 0},
        {3, "-0.0001", false, 0}, // rounds to 0, but x itself is negative
        {3, "0", true, 0},
        {4, "15000", true, 30000},
        {4, "15000.5", false, 0},
        {4, "40000", false, 0}, // 80000 would pass the limits after a cut to 16 bits
        {4, "-15000", true, 0x8AD0},
        {4, "-1.5", true, 0xFFFD},
        {4, "1.5", true, 3},
        {4, "0.25", true, 0}, // 0.5 rounds to the even 0
        {4, "0.75", true, 2}, // 1.5 rounds to the even 2
        {6, "20000", false, 0},
        {7, "-1", true, 0xFFFF},
        {7, "65536", true, 0},
        {7, "$1234", true, 0x1234},
        {15, "70000", true, 70000 - 65536},
        {17, "5", true, 5},
        {18, "2", false, 0},
        {18, "1.98", true, 59},
        {18, "0", true, 0},
    };
    for (const auto& c : cases) {
        // Raw is compared only for in-range cases; for refused text its value is not checked.
        const EncodedValue v = EncodeVariable(Row(c.row), c.text, separator);
        EXPECT_EQ(v.InRange, c.inRange) << "row " << c.row << " '" << c.text << "'";
        if (c.inRange) {
            EXPECT_EQ(v.Raw, c.raw) << "row " << c.row << " '" << c.text << "'";
        }
    }
}

TEST_F(ConfigVariableConversion, UnparsableTextRaisesTheMessageOfItsKind)
{
    try {
        // Row 0 takes integers only, so a fraction is an unparsable text rather than an
        // out-of-range value.
        EncodeVariable(Row(0), "1.5", separator);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1.5' is not a valid integer value");
    }
    try {
        // Row 18 is a scaled row, so "$" hex is not accepted and the floating point message is
        // raised.
        EncodeVariable(Row(18), "$3", separator);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'$3' is not a valid floating point value");
    }
}

TEST_F(ConfigVariableConversion, RegisterValueToText)
{
    struct Case
    {
        int row;
        std::uint32_t raw;
        const char* text;
    } cases[] = {
        {0, 0xF, "$F"},
        {1, 0x0A, "$0A"},
        {1, 0x1234, "$1234"},
        {3, 0x000C3500, "400"},
        {3, 799999, "399.9995"},
        {3, 0xFFFFF830, "-1"}, // signed 32-bit
        {4, 0xFFFD, "-1.5"},
        {4, 0xFFFC, "-2"},
        {4, 3, "1.5"}, // halves shown for positive values too
        {6, 30000, "15000"},
        {7, 0xFFFF, "$FFFF"},
        {7, 0x12, "$0012"},
        {15, 65535, "65535"},
        {17, 5, "$05"},
        {18, 45, "1.5"},
        {18, 59, "1.96666666666667"},
        {18, 1, "0.0333333333333333"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatVariable(Row(c.row), c.raw, separator), c.text) << "row " << c.row;
}

TEST_F(ConfigVariableConversion, ShownValuesCanBeWrittenBackUnchanged)
{
    separator = ",";
    for (const auto& v : ConfigVariables()) {
        // Per row, the raw value is 123456 for 32-bit rows, 10 for integer rows and 45 otherwise
        // (45 on row 18 shows as 1,5). With the separator ",", both the formatting and the parsing
        // must use the comma.
        const std::uint32_t raw = v.Width == 32 ? 123456 : (v.Input == VarInput::Integer ? 10 : 45);
        const EncodedValue back = EncodeVariable(v, FormatVariable(v, raw, separator), separator);
        EXPECT_TRUE(back.InRange) << v.Caption;
        EXPECT_EQ(back.Raw, raw) << v.Caption;
    }
}

} // namespace
} // namespace zyntra

namespace zyntra {
namespace {

// The limits a script is given are what writing accepts: each limit itself is
// written, the next double beyond it is refused.
TEST(ConfigVariableLimits, AcceptedRangeIsWhatWritingAccepts)
{
    const std::string separator = ".";
    struct Case
    {
        int row;
        double min, max; // near these
    } cases[] = {
        {0, 0, 15},
        {3, 0, 399.99975},
        {4, -15000.25, 15000.25},
        {5, 0, 399.99975},
        {6, -15000.25, 15000.25},
        {18, -0.5 / 30, 59.5 / 30}, // rounds to 0 and 59 {7, -2147483648.0, 2147483647.0},
    };
    for (const auto& c : cases) {
        const ConfigVariable& v = *FindConfigVariable(c.row);
        SCOPED_TRACE(v.Key);
        const AcceptedRange r = AcceptedInput(v);
        EXPECT_NEAR(r.Min, c.min, 1e-9);
        EXPECT_NEAR(r.Max, c.max, 1e-9);
        EXPECT_TRUE(EncodeVariable(v, FormatShortest(r.Min), separator).InRange) << FormatShortest(r.Min);
        EXPECT_TRUE(EncodeVariable(v, FormatShortest(r.Max), separator).InRange) << FormatShortest(r.Max);
        if (v.Input == VarInput::Scaled) {
            // nextafter toward ±1e300 gives the adjacent double outside the range.
            const double above = std::nextafter(r.Max, 1e300), below = std::nextafter(r.Min, -1e300);
            EXPECT_FALSE(EncodeVariable(v, FormatShortest(above), separator).InRange)
                << FormatShortest(above);
            EXPECT_FALSE(EncodeVariable(v, FormatShortest(below), separator).InRange)
                << FormatShortest(below);
        }
    }
    // The text limits name what is stored; the accepted range goes beyond
    // them by the rounding: 1.983 is written as 59, read back 1.96666666666667.
    const ConfigVariable& powerOff = *FindConfigVariable(18);
    // 59 stored reads back as 59 / 30, shown with fifteen significant digits.
    EXPECT_EQ(WriteLimitsText(powerOff, separator), "0..1.96666666666667");
    EXPECT_TRUE(EncodeVariable(powerOff, "1.983", separator).InRange);
    EXPECT_GT(AcceptedInput(powerOff).Max, 1.983);
}

TEST(ConfigVariableLimits, ValueIsTheNumberTheTextShows)
{
    const std::string separator = ".";
    const struct
    {
        int row;
        std::uint32_t raw;
        double value;
    } cases[] = {{3, 800000, 400},    {4, 0xFFFD, -1.5},   {4, 3, 1.5},
                 {18, 59, 59.0 / 30}, {1, 0x1234, 0x1234}, {15, 0xFFFF, 65535}};
    for (const auto& c : cases) {
        const ConfigVariable& v = *FindConfigVariable(c.row);
        // Exact equality: the scaled value must be the same double the text stands for, e.g. 59.0
        // / 30 for raw 59 on row 18.
        EXPECT_EQ(VariableValue(v, c.raw), c.value) << v.Key;
    }
}

} // namespace
} // namespace zyntra
