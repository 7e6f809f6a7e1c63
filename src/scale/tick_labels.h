#pragma once
// Label texts of axis ticks. Numbers use "." as decimal separator and are
// rounded from their 15-significant-digit decimal form, halves away from zero.
#include <string>

namespace zyntra {

// decimals >= 0: fixed point with exactly that many decimals ("12.35",
// "-0.5", "7"). Negative: exponent form " 1.2E+03" / "-4.5E-07" with a sign
// position; eight asterisks when the exponent needs three digits.
std::string FormatTickNumber(double value, int decimals);
// " 00:01:30", "-00:00:00.250": hours not wrapped at 24. Eight asterisks
// from about 9.2e15 s on, where milliseconds cannot be counted.
std::string FormatSeconds(double value, bool withMilliseconds);
// Item n (1-based) of a "|"-separated list; the last item repeats past the end.
std::string UserTickItem(const std::string& text, int n);
// Puts the label where the inscript's first "&" is, or after the inscript.
std::string ApplyInscript(const std::string& label, const std::string& inscript);
// Labels longer than this are cut.
constexpr std::size_t MaxLabelLength = 14;

} // namespace zyntra
