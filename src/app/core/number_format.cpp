#include "app/core/number_format.h"

#include <cmath>

namespace zyntra {

namespace {

[[noreturn]] void InvalidInteger(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid integer value");
}

[[noreturn]] void InvalidFloat(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

} // namespace

double RoundHalfEven(double value)
{
    // In the default rounding mode rint rounds halves to the even neighbour,
    // and leaves whole numbers, infinities and NaN as they are.
    return std::rint(value);
}

std::int32_t ParseInteger(const std::string& text)
{
    const auto n = ScanInteger(text);
    if (!n || n->Magnitude > 0xFFFFFFFFull) InvalidInteger(text);
    if (n->Hex) {
        // The digits give a 32-bit pattern; a sign in front negates it.
        std::uint32_t pattern = static_cast<std::uint32_t>(n->Magnitude);
        if (n->Negative) pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }
    if (n->Negative) {
        if (n->Magnitude > 2147483648ull) InvalidInteger(text);
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(n->Magnitude));
    }
    if (n->Magnitude > 2147483647ull) InvalidInteger(text);
    return static_cast<std::int32_t>(n->Magnitude);
}

double ParseFloat(const std::string& text, const std::string& separator)
{
    const auto value = ParseDecimal(text, separator);
    if (!value) InvalidFloat(text);
    return *value;
}

} // namespace zyntra
