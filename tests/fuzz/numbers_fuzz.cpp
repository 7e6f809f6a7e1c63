// The number readers and formats of the operator's edit fields and of the
// tools: whatever the text, a parser gives a number or its one error, and
// what a format writes reads back as the same number.
#include "app/core/number_format.h"
#include "boxsim/boxsim.h"
#include "fuzz_input.h"

#include <string>

namespace {

using namespace zyntra;

void CheckFormatReadsBack(double v)
{
    const std::string text = FormatGeneral(v);
    if (!std::isfinite(v)) return;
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
    fuzz::Input in(data, size);
    SetDecimalSeparator(in.Byte() & 1 ? "," : ".");
    const double v = in.Double();
    const auto digits = static_cast<int>(in.Byte() % 12);
    const std::uint64_t max = in.Word32() | std::uint64_t{in.Word32()} << 32;
    const std::string text = in.Rest();

    CheckFormatReadsBack(v);
    CheckRounding(v);
    const std::uint32_t pattern = static_cast<std::uint32_t>(max);
    ZYNTRA_FUZZ_CHECK(static_cast<std::uint32_t>(ParseInteger(FormatHex(pattern, digits))) == pattern);
    CheckInteger(text);
    CheckFloat(text);
    CheckToolNumbers(text, max);
    return 0;
}
