/*
 * Pins the number text routines down by table: general and fixed formatting with a decimal
 * separator the caller passes, hex with a minimum digit count, half-even rounding, and parsers for
 * integers, floats, bounded whole numbers and register values. Each case pairs an input with the
 * exact text or value expected, or with a refusal. ParseInteger and ParseFloat refuse by throwing
 * EConvertError with a message quoting the input, while ParseWhole, ParseRegisterValue and
 * ParseDecimal return an empty optional. The separator is always an argument, so the outcome
 * cannot depend on the process locale.
 */
#include "app/core/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace zyntra {
namespace {

// Every case gives the separator it means; the process locale never enters.
class NumberFormat : public ::testing::Test
{
  protected:
    // The default separator; a test that needs another assigns it before its calls.
    std::string separator = ".";
};

TEST_F(NumberFormat, GeneralFormatTable)
{
    // The table fixes 15 significant digits, so 59/30 rounds up in its last place and 0.1 + 0.2
    // prints as 0.3. Negative zero prints as "0". E notation starts at 1e15 and below 1e-4, and
    // infinities and NaN come out in capitals.
    struct Case
    {
        double value;
        const char* text;
    } cases[] = {
        {400, "400"},
        {800000.0 / 2000, "400"},
        {1.0 / 30, "0.0333333333333333"},
        {59.0 / 30, "1.96666666666667"},
        {-1.5, "-1.5"},
        {-2, "-2"},
        {0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},
        {-32768, "-32768"},
        {100000, "100000"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.5e-7, "-1.5E-7"},
        {399.99975, "399.99975"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
    };
    // Streaming the value names the failing row, since the texts alone can repeat, as the two
    // "400" rows show.
    for (const auto& c : cases)
        EXPECT_EQ(FormatGeneral(c.value, separator), c.text) << c.value;
}

TEST_F(NumberFormat, GeneralFormatUsesTheLocaleSeparator)
{
    separator = ",";
    EXPECT_EQ(FormatGeneral(-1.5, separator), "-1,5");
    EXPECT_EQ(FormatGeneral(1.0 / 30, separator), "0,0333333333333333");
    EXPECT_EQ(FormatGeneral(2.5e-6, separator), "2,5E-6");
    EXPECT_EQ(FormatGeneral(12, separator), "12"); // whole numbers carry no separator
}

// The count only pads: 0x5 with 4 gives "$0005", but 0xDEADBEEF with 2 keeps all eight digits. The
// "$" prefix is always present.
TEST_F(NumberFormat, HexHasAMinimumButNoMaximumOfDigits)
{
    EXPECT_EQ(FormatHex(0xF, 1), "$F");
    EXPECT_EQ(FormatHex(0, 1), "$0");
    EXPECT_EQ(FormatHex(0xA, 2), "$0A");
    EXPECT_EQ(FormatHex(0x1234, 2), "$1234");
    EXPECT_EQ(FormatHex(0xFFFF, 4), "$FFFF");
    EXPECT_EQ(FormatHex(0x5, 4), "$0005");
    EXPECT_EQ(FormatHex(0xDEADBEEF, 2), "$DEADBEEF");
}

TEST_F(NumberFormat, RoundsHalvesToEven)
{
    struct Case
    {
        // Exact halves go to the even neighbour for both signs, so 2.5 and -2.5 give 2 and -2.
        // Anything off the half goes to the nearest, and an already whole 1e300 is unchanged.
        double in, out;
    } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},           {3.5, 4},       {-0.5, 0},
                 {-1.5, -2}, {-2.5, -2}, {2.4999999, 2},     {2.5000001, 3}, {799998.5, 799998},
                 {59.4, 59}, {59.5, 60}, {-30000.5, -30000}, {1e300, 1e300}, {-7, -7}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST_F(NumberFormat, IntegerParserAcceptsItsGrammar)
{
    struct Case
    {
        const char* text;
        // Decimal must fit int32. Hex, written with "$", "0x" or a bare "x" in either case, is
        // read as 32 bits two's complement: "$FFFFFFFF" is -1 and "$80000000" is INT32_MIN.
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"15", 15},
        {"  15", 15},
        {"+7", 7},
        {"-1", -1},
        {"$F", 15},
        {"$f", 15},
        {"$0A", 10},
        {"0x1F", 31},
        {"0X1f", 31},
        {"x10", 16},
        {"X10", 16},
        {"-$10", -16},
        {" -0x10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"$FFFFFFFF", -1},
        {"$80000000", std::numeric_limits<std::int32_t>::min()},
        {"007", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
}

TEST_F(NumberFormat, IntegerParserRefusesEverythingElseWithItsMessage)
{
    // Refused forms include trailing or inner spaces, a prefix or sign alone, doubled signs, an
    // exponent, decimals one past either int32 end, and hex wider than 32 bits.
    const char* bad[] = {"",           " ",           "abc",        "1.5",  "15 ", "1 5", "$",
                         "0x",         "x",           "+",          "-",    "--1", "$G",  "1e3",
                         "2147483648", "-2147483649", "$100000000", "0x-1", "+-1"};
    for (const char* text : bad) {
        try {
            ParseInteger(text);
            // Reached only when the call did not throw.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            // The message quotes the text exactly as given, so the empty input gives "'' is not a
            // valid integer value".
            EXPECT_EQ(std::string(e.what()), std::string("'") + text + "' is not a valid integer value");
        }
    }
}

TEST_F(NumberFormat, FloatParserTakesAFullStopOrACommaWhateverTheLocale)
{
    EXPECT_EQ(ParseFloat("399.9995", separator), 399.9995);
    // Spaces are trimmed on both sides, but only whole-text parses succeed; inner spaces are
    // refused in the next test.
    EXPECT_EQ(ParseFloat(" -1.5 ", separator), -1.5);
    EXPECT_EQ(ParseFloat("+2", separator), 2);
    EXPECT_EQ(ParseFloat(".5", separator), 0.5);
    EXPECT_EQ(ParseFloat("5.", separator), 5);
    EXPECT_EQ(ParseFloat("1.5e3", separator), 1500);
    EXPECT_EQ(ParseFloat("15E-1", separator), 1.5);
    EXPECT_EQ(ParseFloat("1e-400", separator), 0); // too small to hold is zero, not an error

    // An operator in a German locale types "12.5" as often as "12,5".
    const struct
    {
        const char* Text;
        double Value;
    } cases[] = {{"12.5", 12.5}, {"12,5", 12.5}, {"1,98", 1.98},
                 {"-0,1", -0.1}, {",5", 0.5},    {"1,5e3", 1500}};
    // The same cases must give the same values under each separator, so a full stop and a comma
    // are always accepted. The third separator is neither of them.
    for (const char* locale : {".", ",", "\xd9\xab"}) {
        separator = locale;
        for (const auto& c : cases)
            EXPECT_EQ(ParseFloat(c.Text, separator), c.Value) << c.Text << " in a locale with " << locale;
    }
    // The locale's own separator, when it is neither, is taken too.
    EXPECT_EQ(ParseFloat("2\xd9\xab"
                         "5",
                         separator),
              2.5);
}

// Below the smallest double is zero however the smallness is written; above
// the largest is refused, also when the digits rather than the exponent say so.
TEST_F(NumberFormat, FloatParserTreatsTooSmallAlikeWhateverItsForm)
{
    // With 330 zeros the digit lies below the smallest double. The twenty-digit exponents check
    // that exponent arithmetic cannot wrap.
    const std::string zeros(330, '0');
    const struct
    {
        std::string text;
        // True expects zero; false expects EConvertError.
        bool zero; // else refused
    } cases[] = {
        {"1e-330", true},
        {"0." + zeros + "1", true},
        {"-0." + zeros + "1", true},
        {"0." + zeros + "1e5", true},
        {"1e-99999999999999999999", true},
        {"1" + zeros, false},
        {"0." + zeros + "1e700", false},
        {"1" + zeros + "e-10", false},
        {"1e99999999999999999999", false},
    };
    for (const auto& c : cases) {
        if (c.zero) {
            EXPECT_EQ(ParseFloat(c.text, separator), 0) << c.text;
            // Underflow keeps the sign, so "-0.…1" gives negative zero.
            EXPECT_EQ(std::signbit(ParseFloat(c.text, separator)), c.text[0] == '-') << c.text;
        } else {
            EXPECT_THROW(ParseFloat(c.text, separator), EConvertError) << c.text;
        }
    }
    // Numbers just inside the range keep their value.
    EXPECT_EQ(ParseFloat("0." + std::string(306, '0') + "1", separator), 1e-307);
    EXPECT_EQ(ParseFloat("1" + std::string(308, '0'), separator), 1e308);
}

TEST_F(NumberFormat, FloatParserRefusesEverythingElseWithItsMessage)
{
    // Also refused: spelled infinities and NaN, hex prefixes, repeated or mixed separators, digit
    // grouping with a space, and a sign set apart from its digits.
    const char* bad[] = {"",      " ",     "abc", "1.2.3", "1e",     "1e+",  "e5",  ".",
                         "-",     "inf",   "nan", "1e999", "-1e999", "0x10", "$10", "1,,5",
                         "1,2.3", "1 000", "12a", ",",     "- 1",    "+ 1"};
    for (const char* text : bad) {
        try {
            ParseFloat(text, separator);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("'") + text + "' is not a valid floating point value");
        }
    }
}

} // namespace
} // namespace zyntra

namespace zyntra {
namespace {

// The grammar every numeric argument of the programs goes through, whatever
// range it is read into.
TEST(NumberGrammar, WholeNumbersInTheirRange)
{
    struct Case
    {
        const char* text;
        std::int64_t low, high;
        // An empty value means refused. A value is returned only when the text parses and lies
        // within low..high inclusive.
        std::optional<std::int64_t> value;
    } cases[] = {
        {"15", 0, 255, 15},
        {"$F", 0, 255, 15},
        {"0xF", 0, 255, 15},
        {"xF", 0, 255, 15}, // the form the variables' fields take, also on the command line
        {"Xf", 0, 255, 15},
        {"  12", 0, 255, 12},
        {"-$10", -100, 100, -16},
        {"+7", 0, 10, 7},
        {"256", 0, 255, std::nullopt},
        {"-1", 0, 255, std::nullopt},
        {"12 ", 0, 255, std::nullopt},
        {"1.5", 0, 255, std::nullopt},
        {"- 1", -5, 5, std::nullopt},
        {"$", 0, 255, std::nullopt},
        {"0x", 0, 255, std::nullopt},
        {"", 0, 255, std::nullopt},
        {"18446744073709551616", 0, INT64_MAX, std::nullopt}, // beyond 64 bits
        {"9223372036854775807", 0, INT64_MAX, INT64_MAX},
        {"-9223372036854775808", INT64_MIN, 0, INT64_MIN},
        {"9223372036854775808", INT64_MIN, INT64_MAX, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseWhole(c.text, c.low, c.high), c.value) << "'" << c.text << "'";
}

TEST(NumberGrammar, RegisterValuesTakeTheirWidthsTwosComplement)
{
    struct Case
    {
        const char* text;
        int bits;
        // A width takes unsigned values up to 2^bits - 1 and signed values down to -2^(bits - 1).
        // Negatives are stored two's complement: -1 at 16 bits is 0xFFFF and -32768 is 0x8000,
        // while -32769 and 65536 are refused.
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"65535", 16, 0xFFFF},
        {"-1", 16, 0xFFFF},
        {"-32768", 16, 0x8000},
        {"-32769", 16, std::nullopt},
        {"65536", 16, std::nullopt},
        {"xF", 16, 0xF},
        {"4294967295", 32, 0xFFFFFFFF},
        {"-2147483648", 32, 0x80000000},
        {"0x100000000", 32, std::nullopt},
        {"-0x1", 32, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseRegisterValue(c.text, c.bits), c.value) << "'" << c.text << "' " << c.bits;
}

TEST(NumberGrammar, FormatsThatScriptsReadIgnoreTheSeparatorAndTheLocale)
{
    // Fixed output always uses a full stop, whatever separator the general format is given.
    EXPECT_EQ(FormatFixed(-6574.8, 3), "-6574.800");
    EXPECT_EQ(FormatFixed(0.0005, 3), "0.001");
    EXPECT_EQ(FormatFixed(-12, 0), "-12");
    EXPECT_EQ(FormatGeneral(1.5, ","), "1,5");
    EXPECT_EQ(FormatGeneral(1.5, "."), "1.5");
    // The shortest text that reads back exactly: a limit printed with 15
    // digits could round up past what writing accepts.
    const double justBelow = std::nextafter(399.99975, 0.0);
    // nextafter toward zero gives the double just under 399.99975, which 15 digits would print as
    // 399.99975 itself, so the shortest exact text needs more digits.
    EXPECT_EQ(std::strtod(FormatShortest(justBelow).c_str(), nullptr), justBelow);
    EXPECT_EQ(FormatHex(0x1234, 2), "$1234");
    EXPECT_EQ(FormatHex(7, 2), "$07");
    // Either mark is read as the decimal point whatever separator is passed, and any other
    // character gives an empty result.
    EXPECT_EQ(ParseDecimal("1,5", "."), 1.5);
    EXPECT_EQ(ParseDecimal("1.5", ","), 1.5);
    EXPECT_EQ(ParseDecimal("1x5", "."), std::nullopt);
}

} // namespace
} // namespace zyntra
