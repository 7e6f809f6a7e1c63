#include "app/core/number_format.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <optional>

namespace zyntra {

namespace {

std::optional<std::string>& SeparatorSetting()
{
    static std::optional<std::string> separator;
    return separator;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The power of ten of the first significant digit of a plain decimal
// mantissa ("123.4" 2, "0.05" -2); the mantissa is not zero.
long DecimalMagnitude(const std::string& mantissa)
{
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t lead = mantissa.find_first_of("123456789");
    if (lead == std::string::npos) return 0;
    return lead < point ? static_cast<long>(point - lead) - 1 : -static_cast<long>(lead - point);
}

[[noreturn]] void InvalidInteger(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid integer value");
}

[[noreturn]] void InvalidFloat(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

} // namespace

const std::string& DecimalSeparator()
{
    auto& setting = SeparatorSetting();
    if (!setting) {
        const std::lconv* conv = std::localeconv();
        setting = (conv && conv->decimal_point && *conv->decimal_point) ? conv->decimal_point : ".";
    }
    return *setting;
}

void SetDecimalSeparator(const std::string& separator)
{
    SeparatorSetting() = separator.empty() ? std::string(".") : separator;
}

std::string FormatGeneral(double value)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0"; // also for -0: the operator never needs to see a signed zero

    // 15 significant digits, rounded once by the C library from the exact
    // binary value; the layout below only moves the decimal point.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string text(buf);
    const bool negative = text[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    const std::size_t ePos = text.find('e');
    std::string digits;
    for (std::size_t i = start; i < ePos; ++i)
        if (IsDigit(text[i])) digits += text[i];
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    const std::string& sep = DecimalSeparator();
    std::string out = negative ? "-" : "";
    const int n = static_cast<int>(digits.size());
    if (exponent >= 15 || exponent < -4) {
        out += digits[0];
        if (n > 1) out += sep + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0" + sep + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (n <= exponent + 1) {
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + sep +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

std::string FormatHex(std::uint32_t value, int minDigits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", minDigits < 1 ? 1 : minDigits, static_cast<unsigned>(value));
    return std::string("$") + buf;
}

double RoundHalfEven(double value)
{
    // In the default rounding mode rint rounds halves to the even neighbour,
    // and leaves whole numbers, infinities and NaN as they are.
    return std::rint(value);
}

std::int32_t ParseInteger(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size()) InvalidInteger(text);

    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int d = hex ? HexDigit(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
        if (d < 0) InvalidInteger(text);
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        if (magnitude > 0xFFFFFFFFull) InvalidInteger(text);
    }
    if (hex) {
        // The digits give a 32-bit pattern; a sign in front negates it.
        std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
        if (negative) pattern = 0u - pattern;
        return static_cast<std::int32_t>(pattern);
    }
    if (negative) {
        if (magnitude > 2147483648ull) InvalidInteger(text);
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    }
    if (magnitude > 2147483647ull) InvalidInteger(text);
    return static_cast<std::int32_t>(magnitude);
}

double ParseFloat(const std::string& text)
{
    const std::string& sep = DecimalSeparator();
    std::size_t i = 0;
    std::size_t end = text.size();
    while (i < end && IsBlank(text[i]))
        ++i;
    while (end > i && IsBlank(text[end - 1]))
        --end;

    // Rebuilt in the C form for from_chars, which ignores the process locale.
    std::string plain;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') plain += '-';
        ++i;
    }
    int mantissaDigits = 0;
    while (i < end && IsDigit(text[i])) {
        plain += text[i++];
        ++mantissaDigits;
    }
    // The field has no thousands separators, so a full stop or a comma can
    // only be the decimal point: both are taken whatever the locale, and an
    // operator used to the other one is not refused.
    const std::size_t sepSize = text.compare(i, sep.size(), sep) == 0           ? sep.size()
                                : i < end && (text[i] == '.' || text[i] == ',') ? 1
                                                                                : 0;
    if (i < end && sepSize > 0) {
        plain += '.';
        i += sepSize;
        while (i < end && IsDigit(text[i])) {
            plain += text[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) InvalidFloat(text);
    const std::size_t mantissaEnd = plain.size();
    long exponent = 0; // saturated: only its sign matters beyond the range of a double
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            plain += text[i++];
        }
        int exponentDigits = 0;
        while (i < end && IsDigit(text[i])) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000000L);
            plain += text[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0) InvalidFloat(text);
        if (negativeExponent) exponent = -exponent;
    }
    if (i != end) InvalidFloat(text);

    double value = 0;
    const char* first = plain.data();
    const char* last = plain.data() + plain.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold is zero, as any calculator shows it, whether the
        // smallness is written with zeros or with the exponent; too large is
        // refused.
        if (DecimalMagnitude(plain.substr(0, mantissaEnd)) + exponent >= 0) InvalidFloat(text);
        return plain[0] == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) InvalidFloat(text);
    return value;
}

} // namespace zyntra
