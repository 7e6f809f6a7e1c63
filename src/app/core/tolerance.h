#pragma once
// The sync tolerance: an offset beyond +-LimitUs microseconds is outside it.
// The watch counts the drawn samples outside and tells when an excursion
// begins (the latest sample went outside after one inside, or the first was
// outside), so that an alarm sounds once per excursion, not once per sample.
// A missed sample says nothing about the offset: it neither counts nor ends
// an excursion.
//
//   ToleranceWatch watch;
//   watch.SetLimitUs(50);
//   if (watch.Add(value)) Beep();                   // a new excursion
//   band = ToleranceText(50, watch.Outside(), watch.Counted(), ".");
#include <cstdint>
#include <string>
#include <string_view>

namespace zyntra {

// Limits a tolerance may have, in microseconds; 0 is no tolerance.
inline constexpr int kMinToleranceUs = 1;
inline constexpr int kMaxToleranceUs = 1000000;

// Strictly beyond the limit: an offset of exactly the limit is inside.
inline bool OutsideTolerance(double valueUs, int limitUs)
{
    return limitUs > 0 && (valueUs > limitUs || valueUs < -limitUs);
}

class ToleranceWatch
{
  public:
    // 0 turns the tolerance off; the counts start again.
    void SetLimitUs(int limitUs);
    int LimitUs() const { return limit_; }
    bool Active() const { return limit_ > 0; }
    // Starts the counts again (a new run).
    void Reset();
    // One drawn sample; true when it begins an excursion.
    bool Add(double valueUs);
    std::int64_t Outside() const { return outside_; }
    std::int64_t Counted() const { return counted_; }
    // Whether the latest drawn sample was outside.
    bool LatestOutside() const { return latestOutside_; }

  private:
    int limit_ = 0;
    std::int64_t outside_ = 0;
    std::int64_t counted_ = 0;
    bool latestOutside_ = false;
};

// "Outside +-50 us: 12 (0.33 %)". The share is rounded to two decimals but
// never to 0 % while a sample is outside, nor to 100 % while one is inside.
// Separator is the decimal separator ("." in files, pictures and zyntractl's
// output; the locale's from the services in the window's own texts).
std::string ToleranceText(int limitUs, std::int64_t outside, std::int64_t counted,
                          std::string_view separator);

// Reads a tolerance typed by the operator or given on a command line: whole
// microseconds kMinToleranceUs..kMaxToleranceUs. False for anything else.
bool ParseToleranceUs(const std::string& text, int& limitUs);

} // namespace zyntra
