/*
 * Parses the integers and decimals people type and writes numbers back as text, without using the
 * process locale. ScanInteger splits an integer into sign, base and 64-bit magnitude; ParseWhole
 * narrows that to a signed range, and ParseRegisterValue narrows it further to a register width.
 * ParseDecimal rebuilds its input as C-form text for std::from_chars, and DecimalMagnitude decides
 * between overflow and underflow when that conversion fails. FormatFixed and FormatShortest fall
 * back on FormatGeneral for values that are not numbers.
 */
#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zyntra {

namespace {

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
long DecimalMagnitude(std::string_view mantissa)
{
    // With no point, the whole mantissa is the integer part: find gives npos, which is clamped to
    // the size.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t lead = mantissa.find_first_of("123456789");
    if (lead == std::string_view::npos) return 0;
    // "123.4" has point 3 and lead 0, giving 3 - 0 - 1 = 2; "-0.05" has point 2 and lead 4, giving
    // -(4 - 2) = -2, so a leading minus sign does not shift the result.
    return lead < point ? static_cast<long>(point - lead) - 1 : -static_cast<long>(lead - point);
}

} // namespace

std::optional<IntegerText> ScanInteger(std::string_view text)
{
    std::size_t i = 0;
    // Only leading blanks are skipped; a trailing blank fails the digit loop below.
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    IntegerText out;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        out.Negative = text[i] == '-';
        ++i;
    }
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        out.Hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        out.Hex = true;
        i += 2;
    }
    // A sign or prefix with nothing after it, or blank text, is not an integer.
    if (i >= text.size()) return std::nullopt;
    const std::uint64_t base = out.Hex ? 16 : 10;
    for (; i < text.size(); ++i) {
        const int d = out.Hex ? HexDigit(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
        if (d < 0) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(d);
        // This is Magnitude * base + digit > max rearranged so that the test cannot overflow: in
        // decimal, 1844674407370955161 followed by 5 passes, and followed by 6 is refused.
        if (out.Magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base) return std::nullopt;
        out.Magnitude = out.Magnitude * base + digit;
    }
    return out;
}

std::optional<std::int64_t> ParseWhole(std::string_view text, std::int64_t low, std::int64_t high)
{
    const auto n = ScanInteger(text);
    if (!n) return std::nullopt;
    // 2^63 is the magnitude of the most negative int64, one more than the largest positive value.
    constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
    std::int64_t v = 0;
    if (n->Negative) {
        if (n->Magnitude > kMostNegative) return std::nullopt;
        // The magnitude 2^63 does not fit in int64, so the minimum is assigned directly; "-0"
        // gives 0.
        v = n->Magnitude == kMostNegative ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(n->Magnitude);
    } else {
        if (n->Magnitude >= kMostNegative) return std::nullopt;
        v = static_cast<std::int64_t>(n->Magnitude);
    }
    // Both bounds are inclusive; a value outside them is refused, not clamped.
    if (v < low || v > high) return std::nullopt;
    return v;
}

std::optional<std::uint32_t> ParseRegisterValue(std::string_view text, int bits)
{
    if (bits < 1 || bits > 32) return std::nullopt;
    // For 16 bits, full is 65535 and the lower bound is -32768; 32 bits still fit in int64 here.
    const std::int64_t full = (std::int64_t{1} << bits) - 1;
    const auto v = ParseWhole(text, -(std::int64_t{1} << (bits - 1)), full);
    if (!v) return std::nullopt;
    // Masking turns a negative value into its two's complement: for 16 bits, -1 becomes 65535 and
    // -32768 becomes 32768.
    return static_cast<std::uint32_t>(*v & full);
}

std::optional<double> ParseDecimal(std::string_view text, std::string_view separator)
{
    const std::string_view sep = separator.empty() ? std::string_view(".") : separator;
    std::size_t i = 0;
    std::size_t end = text.size();
    while (i < end && IsBlank(text[i]))
        ++i;
    while (end > i && IsBlank(text[end - 1]))
        --end;

    // Rebuilt in the C form for from_chars, which ignores the process locale.
    std::string plain;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        // A plus sign is dropped, because from_chars does not accept one.
        if (text[i] == '-') plain += '-';
        ++i;
    }
    // Digits on both sides of the separator are counted together, so ".5" and "5." are numbers but
    // "." alone is not.
    int mantissaDigits = 0;
    while (i < end && IsDigit(text[i])) {
        plain += text[i++];
        ++mantissaDigits;
    }
    // Numbers are typed without thousands separators, so a full stop or a
    // comma can only be the decimal point: both are taken whatever the
    // separator, and someone used to the other one is not refused.
    const std::string_view rest = text.substr(i, end - i);
    // The given separator is tried first so that a separator of several characters is consumed
    // whole; otherwise a single full stop or comma is taken.
    const std::size_t sepSize = rest.starts_with(sep)                                 ? sep.size()
                                : !rest.empty() && (rest[0] == '.' || rest[0] == ',') ? 1
                                                                                      : 0;
    if (i < end && sepSize > 0) {
        plain += '.';
        i += sepSize;
        while (i < end && IsDigit(text[i])) {
            plain += text[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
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
            // The value is capped at 100000000 after each digit, so exponent * 10 + digit never
            // overflows a long.
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000000L);
            plain += text[i++];
            ++exponentDigits;
        }
        // "1e" or "1e-" with no digits after the mark is refused.
        if (exponentDigits == 0) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    // Anything left over, such as a second separator or a trailing letter, means the text is not a
    // number.
    if (i != end) return std::nullopt;

    double value = 0;
    const char* first = plain.data();
    const char* last = plain.data() + plain.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold is zero, as any calculator shows it, whether the
        // smallness is written with zeros or with the exponent; too large is
        // refused.
        if (DecimalMagnitude(std::string_view(plain).substr(0, mantissaEnd)) + exponent >= 0)
            return std::nullopt;
        // The first significant digit's power plus the exponent gives the value's order:
        // "0.05e-400" has order -2 - 400, so it becomes zero, keeping the mantissa's sign;
        // "12e400" has order 1 + 400 and is refused above.
        return plain[0] == '-' ? -0.0 : 0.0;
    }
    // Any other error, unconsumed characters or an infinite result also cause the text to be
    // refused.
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string FormatGeneral(double value, std::string_view separator)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0"; // also for -0: nobody needs to see a signed zero

    // 15 significant digits, rounded once from the exact binary value; the
    // layout below only moves the decimal point.
    char buf[64];
    // Precision 14 after the point gives 15 significant digits: 2/3 is written
    // "6.66666666666667e-01".
    const auto [last, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string text(buf, ec == std::errc() ? last : buf);
    const bool negative = text[0] == '-';
    const std::size_t start = negative ? 1 : 0;
    const std::size_t ePos = text.find('e');
    std::string digits;
    for (std::size_t i = start; i < ePos; ++i)
        if (IsDigit(text[i])) digits += text[i];
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    // Trailing zeros are dropped, leaving at least one digit: 1500 gives "15" with exponent 3.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    const std::string sep(separator.empty() ? std::string_view(".") : separator);
    std::string out = negative ? "-" : "";
    const int n = static_cast<int>(digits.size());
    // Scientific form applies from 1E15 up and below 1E-4: 1e-5 has digits "1" and exponent -5,
    // giving "1E-5".
    if (exponent >= 15 || exponent < -4) {
        out += digits[0];
        if (n > 1) out += sep + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        // For exponents -1 to -4: 0.05 has digits "5" and exponent -2, giving "0", the separator,
        // one zero and "5".
        out += "0" + sep + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (n <= exponent + 1) {
        // For a whole number, digits "15" with exponent 3 are padded with two zeros to give
        // "1500".
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
    } else {
        // Otherwise the point goes after exponent + 1 digits: "12345" with exponent 2 gives "123",
        // the separator and "45".
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + sep +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

std::string FormatFixed(double value, int decimals)
{
    if (!std::isfinite(value)) return FormatGeneral(value, ".");
    char buf[400];
    // Decimals are clamped to 0..17; 400 characters hold the largest double's 309 integer digits
    // plus sign, point and 17 decimals.
    const auto [last, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::clamp(decimals, 0, 17));
    return ec == std::errc() ? std::string(buf, last) : FormatGeneral(value, ".");
}

std::string FormatShortest(double value)
{
    if (!std::isfinite(value)) return FormatGeneral(value, ".");
    char buf[64];
    // With no format given, to_chars writes the shortest text that reads back as the same double,
    // choosing fixed or scientific form, whichever is shorter.
    const auto [last, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, last) : FormatGeneral(value, ".");
}

std::string FormatHex(std::uint32_t value, int minDigits)
{
    char buf[16];
    auto [last, ec] = std::to_chars(buf, buf + sizeof buf, value, 16);
    std::string digits(buf, last);
    // to_chars writes lower-case digits; they are raised to upper case here.
    for (char& c : digits)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    // At least one digit is kept: 255 with MinDigits 4 gives "$00FF".
    const std::size_t least = static_cast<std::size_t>(std::max(minDigits, 1));
    if (digits.size() < least) digits.insert(0, least - digits.size(), '0');
    return "$" + digits;
}

} // namespace zyntra
