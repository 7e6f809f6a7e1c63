#include "scale/tick_labels.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zyntra {

namespace {

// The value's 15 significant decimal digits and the power of ten of the first
// one, so that rounding to fewer digits happens on the decimal form (no
// binary noise such as 0.30000000000000004 reaches a label).
struct DecimalDigits
{
    std::string digits; // exactly 15
    int exponent = 0;
    bool negative = false;
    bool zero = true;
};

DecimalDigits ToDecimal(double value)
{
    DecimalDigits d;
    d.negative = std::signbit(value) && value != 0.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // "d.dddddddddddddde+XX"
    d.digits.push_back(buf[0]);
    for (const char* p = buf + 2; *p && *p != 'e'; ++p)
        d.digits.push_back(*p);
    const char* e = std::strchr(buf, 'e');
    d.exponent = e ? std::atoi(e + 1) : 0;
    d.zero = d.digits.find_first_not_of('0') == std::string::npos;
    return d;
}

// Keeps the first `keep` digits of a digit string, rounding half away from
// zero on the next one; returns true when the carry added a leading digit.
bool RoundDigits(std::string& digits, int keep)
{
    if (keep >= static_cast<int>(digits.size())) return false;
    const bool up = keep >= 0 && digits[keep] >= '5';
    digits.resize(keep > 0 ? keep : 0);
    if (!up) return false;
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') {
        digits[i] = '0';
        --i;
    }
    if (i >= 0) {
        ++digits[i];
        return false;
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// A whole number of at most 15 digits is its own 15-digit decimal form:
// written from the integer, as most ticks of a time or count axis are,
// without the general conversion (which costs a tick's layout more than
// the rest of it).
bool FormatWhole(double value, int decimals, std::string& out)
{
    if (!(std::fabs(value) < 1e15) || value != std::trunc(value) || value == 0) return false;
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value)).ptr;
    out.assign(buf, end);
    if (decimals > 0) {
        out.push_back('.');
        out.append(static_cast<std::size_t>(decimals), '0');
    }
    return true;
}

std::string FormatFixed(double value, int decimals)
{
    if (std::string whole; FormatWhole(value, decimals, whole)) return whole;
    const DecimalDigits d = ToDecimal(value);
    if (d.zero) return decimals > 0 ? "0." + std::string(decimals, '0') : "0";
    // The value times 10^decimals is digits × 10^shift.
    const int shift = d.exponent - 14 + decimals;
    std::string scaled = d.digits;
    if (shift >= 0) {
        scaled.append(shift, '0');
    } else {
        RoundDigits(scaled, 15 + shift);
        if (scaled.empty()) scaled = "0";
    }
    // Strip leading zeros, keep at least decimals + 1 digits.
    std::size_t nz = scaled.find_first_not_of('0');
    scaled = nz == std::string::npos ? "0" : scaled.substr(nz);
    const bool allZero = nz == std::string::npos;
    if (static_cast<int>(scaled.size()) < decimals + 1) scaled.insert(0, decimals + 1 - scaled.size(), '0');
    std::string out;
    if (d.negative && !allZero) out.push_back('-');
    out.append(scaled, 0, scaled.size() - decimals);
    if (decimals > 0) {
        out.push_back('.');
        out.append(scaled, scaled.size() - decimals, std::string::npos);
    }
    return out;
}

std::string FormatExponent(double value)
{
    const DecimalDigits d = ToDecimal(value);
    std::string mant = d.digits;
    int exponent = d.exponent;
    if (d.zero) {
        mant = "00";
        exponent = 0;
    } else if (RoundDigits(mant, 2)) {
        mant.resize(2);
        ++exponent;
    }
    if (std::abs(exponent) > 99) return "********";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%c.%cE%c%02d", d.negative && !d.zero ? '-' : ' ', mant[0], mant[1],
                  exponent < 0 ? '-' : '+', std::abs(exponent));
    return buf;
}

} // namespace

std::string FormatTickNumber(double value, int decimals)
{
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (decimals >= 0) return FormatFixed(value, decimals);
    return FormatExponent(value);
}

std::string FormatSeconds(double value, bool withMilliseconds)
{
    if (!std::isfinite(value)) return FormatTickNumber(value, 0);
    // Whole milliseconds no longer fit a 64-bit count: rather the overflow
    // mark of number labels than one wrong time repeated on every tick.
    if (!(std::fabs(value) * 1000.0 < 9.2e18)) return "********";
    // Whole milliseconds first, so that a tick a hair below a full second
    // (the sum of binary steps) still reads as that second.
    const long long total = std::llround(std::fabs(value) * 1000.0);
    const long long ms = total % 1000;
    const long long secondsTotal = total / 1000;
    const long long hours = secondsTotal / 3600;
    const long long minutes = (secondsTotal / 60) % 60;
    const long long seconds = secondsTotal % 60;
    const bool negative = value < 0 && (withMilliseconds ? total != 0 : secondsTotal != 0);
    char buf[64];
    if (withMilliseconds)
        std::snprintf(buf, sizeof buf, "%c%02lld:%02lld:%02lld.%03lld", negative ? '-' : ' ', hours, minutes,
                      seconds, ms);
    else
        std::snprintf(buf, sizeof buf, "%c%02lld:%02lld:%02lld", negative ? '-' : ' ', hours, minutes,
                      seconds);
    return buf;
}

std::string UserTickItem(const std::string& text, int n)
{
    if (text.empty()) return {};
    std::size_t start = 0;
    for (int i = 1;; ++i) {
        const std::size_t bar = text.find('|', start);
        if (i >= n || bar == std::string::npos)
            return text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        start = bar + 1;
    }
}

std::string ApplyInscript(const std::string& label, const std::string& inscript)
{
    if (label.empty()) return {};
    const std::size_t amp = inscript.find('&');
    if (amp == std::string::npos) return inscript + label;
    return inscript.substr(0, amp) + label + inscript.substr(amp + 1);
}

} // namespace zyntra
