/*
 * Counts the samples beyond a microsecond limit and says when a run of such samples begins, turns
 * those counts into the band's "Outside" text, and reads a limit typed as text. SetLimitUs always
 * resets the counts. Add compares each sample with the one before it through latestOutside_.
 */
#include "app/core/tolerance.h"

#include "platform/number_text.h"

#include <charconv>

namespace zyntra {

void ToleranceWatch::SetLimitUs(int limitUs)
{
    // A negative limit is taken as 0, which turns the watch off.
    limit_ = limitUs > 0 ? limitUs : 0;
    Reset();
}

void ToleranceWatch::Reset()
{
    outside_ = 0;
    counted_ = 0;
    latestOutside_ = false;
}

bool ToleranceWatch::Add(double valueUs)
{
    // While off, nothing is counted, so Counted stays 0 and no excursion is reported.
    if (limit_ <= 0) return false;
    ++counted_;
    const bool outside = OutsideTolerance(valueUs, limit_);
    // For example, with a limit of 50, the samples 10, 60, 70, 20, 80 report true at 60 and at 80
    // only.
    const bool begins = outside && !latestOutside_;
    latestOutside_ = outside;
    if (outside) ++outside_;
    return begins;
}

std::string ToleranceText(int limitUs, std::int64_t outside, std::int64_t counted, std::string_view separator)
{
    // The separator given, never the process's locale's.
    std::string share;
    if (counted <= 0 || outside == 0) {
        share = "0 %";
    } else if (outside == counted) {
        share = "100 %";
    } else {
        // For example, 12 outside of 3600 gives 0.333…, shown as "0.33 %". The two limits below
        // keep a nonzero share from showing as 0.00 and a partial share from showing as 100.00.
        const double p = 100.0 * static_cast<double>(outside) / static_cast<double>(counted);
        if (p < 0.005)
            share = "<0.01 %";
        else if (p >= 99.995)
            share = ">99.99 %";
        else
            share = FormatFixed(p, 2) + " %";
    }
    // Only the first '.' is replaced, and each form has at most one.
    if (const std::size_t point = share.find('.'); point != std::string::npos)
        share.replace(point, 1, separator);
    return "Outside +-" + std::to_string(limitUs) + " us: " + std::to_string(outside) + " (" + share + ")";
}

bool ParseToleranceUs(const std::string& text, int& limitUs)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character that is not a digit, so the end check rejects text
    // such as "50us" or "50 ".
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || v < kMinToleranceUs ||
        v > kMaxToleranceUs)
        return false;
    // On failure limitUs keeps the value it had.
    limitUs = v;
    return true;
}

} // namespace zyntra
