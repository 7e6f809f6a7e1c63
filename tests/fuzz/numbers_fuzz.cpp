// The number readers and formats of the operator's edit fields and of the
// tools: whatever the text, a parser gives a number or its one error, and
// what a format writes reads back as the same number.
#include "app/core/number_format.h"
#include "fuzz_input.h"
#include "sim/box_simulator.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

using namespace zyntra;

void CheckFormatReadsBack(double v)
{
    const std::string text = FormatGeneral(v);
    if (!std::isfinite(v)) return;
    // Fifteen digits of the very largest doubles round up past the range
    // ("1.79769313486232E308"), which the parser rightly refuses.
    if (std::fabs(v) >= 1.797693134862315e308) return;
    const double back = ParseFloat(text); // must not throw
    // Fifteen significant digits; below the normal range fewer bits remain.
    ZYNTRA_FUZZ_CHECK(std::fabs(back - v) <= std::fabs(v) * 1e-14 + 1e-320);
}

void CheckInteger(const std::string& text)
{
    std::int32_t n;
    try {
        n = ParseInteger(text);
    } catch (const EConvertError&) {
        return;
    }
    ZYNTRA_FUZZ_CHECK(ParseInteger(std::to_string(n)) == n);
    ZYNTRA_FUZZ_CHECK(ParseInteger(FormatHex(static_cast<std::uint32_t>(n), 1)) == n);
}

void CheckFloat(const std::string& text)
{
    double v;
    try {
        v = ParseFloat(text);
    } catch (const EConvertError&) {
        return;
    }
    ZYNTRA_FUZZ_CHECK(std::isfinite(v));
    CheckFormatReadsBack(v);
}

// Whether Text is a plain decimal as the parser's grammar has it with "."
// (blanks around, a sign, digits with one point, an exponent).
bool IsPlainDecimal(const std::string& text)
{
    std::size_t i = 0, end = text.size();
    const auto blank = [&](std::size_t at) { return text[at] == ' ' || text[at] == '\t'; };
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < end && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    while (i < end && blank(i))
        ++i;
    while (end > i && blank(end - 1))
        --end;
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < end && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == end;
}

// The C library reads the same plain decimals independently: its value where
// it has one, zero (or the smallest subnormals) below the range whatever the
// form of the text, a refusal only above the range.
void CheckAgainstCLibrary(const std::string& text)
{
    if (DecimalSeparator() != "." || !IsPlainDecimal(text)) return;
    errno = 0;
    const double expected = std::strtod(text.c_str(), nullptr);
    const bool overflow = errno == ERANGE && std::isinf(expected);
    const bool underflow = errno == ERANGE && !overflow;
    try {
        const double v = ParseFloat(text);
        ZYNTRA_FUZZ_CHECK(!overflow);
        if (underflow)
            ZYNTRA_FUZZ_CHECK(std::fabs(v) <= std::numeric_limits<double>::min());
        else
            ZYNTRA_FUZZ_CHECK(v == expected);
    } catch (const EConvertError&) {
        ZYNTRA_FUZZ_CHECK(overflow);
    }
}

void CheckRounding(double v)
{
    const double r = RoundHalfEven(v);
    if (!std::isfinite(v)) {
        ZYNTRA_FUZZ_CHECK(std::isnan(v) ? std::isnan(r) : r == v);
        return;
    }
    ZYNTRA_FUZZ_CHECK(r == std::floor(r));
    ZYNTRA_FUZZ_CHECK(std::fabs(r - v) <= 0.5);
    if (std::fabs(r - v) == 0.5) ZYNTRA_FUZZ_CHECK(std::fmod(r, 2.0) == 0);
}

void CheckToolNumbers(const std::string& text, std::uint64_t max)
{
    std::uint64_t v = 0;
    if (boxsim::ParseNumber(text, max, v)) {
        ZYNTRA_FUZZ_CHECK(v <= max);
        std::uint64_t again = 0;
        ZYNTRA_FUZZ_CHECK(boxsim::ParseNumber(std::to_string(v), max, again) && again == v);
    }
    std::int16_t s = 0;
    if (boxsim::ParseSigned16(text, s)) {
        std::int16_t again = 0;
        ZYNTRA_FUZZ_CHECK(boxsim::ParseSigned16(std::to_string(s), again) && again == s);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every value is read in a statement of its own (see fuzz_input.h).
    fuzz::Input in(data, size);
    const bool comma = in.Byte() & 1;
    const double v = in.Double();
    const auto digits = static_cast<int>(in.Byte() % 12);
    const std::uint64_t maxLow = in.Word32();
    const std::uint64_t maxHigh = in.Word32();
    const std::uint64_t max = maxLow | maxHigh << 32;
    const std::string text = in.Rest();
    fuzz::Calls().Note("Numbers", comma, v, digits, static_cast<unsigned long long>(max), text);
    SetDecimalSeparator(comma ? "," : ".");

    CheckFormatReadsBack(v);
    CheckRounding(v);
    const std::uint32_t pattern = static_cast<std::uint32_t>(max);
    ZYNTRA_FUZZ_CHECK(static_cast<std::uint32_t>(ParseInteger(FormatHex(pattern, digits))) == pattern);
    CheckInteger(text);
    CheckFloat(text);
    CheckAgainstCLibrary(text);
    CheckToolNumbers(text, max);
    return 0;
}
