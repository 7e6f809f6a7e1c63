#include "app/core/sync_measurement.h"

#include "app/core/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zyntra {

void SyncMeasurement::Reset()
{
    sampleCount_ = 0;
    measuring_ = false;
    missed_ = 0;
    lineOpen_ = false;
    statistics_ = {};
    stretches_.clear();
    itemCount_ = 0;
    chart_.ClearData();
}

bool SyncMeasurement::Start(const std::string& runFile, std::int64_t startMs, std::string* error)
{
    measuring_ = true;
    sampleCount_ = 0;
    missed_ = 0;
    lineOpen_ = false;
    statistics_ = {};
    hasLines_ = true;
    stretches_.clear();
    itemCount_ = 0;
    chart_.ClearData();
    return run_.Begin(runFile, startMs, error);
}

void SyncMeasurement::Stop()
{
    measuring_ = false;
}

void SyncMeasurement::ReleaseLines()
{
    run_.Close();
    hasLines_ = false;
}

void SyncMeasurement::Sample(bool ok, std::uint16_t raw, std::int64_t wallMs)
{
    const std::int32_t n = sampleCount_;
    // A sample the file cannot take now waits in the run's memory; the run
    // says so, and the measurement goes on.
    run_.Append({n, wallMs, ok, ok ? static_cast<double>(static_cast<std::int16_t>(raw)) : 0});
    if (ok) {
        const double value = static_cast<std::int16_t>(raw);
        if (!lineOpen_) {
            chart_.MoveToPoint(n, value);
            stretches_.push_back({n, n, true});
            itemCount_ += 2;
        } else {
            stretches_.back().Last = n;
            ++itemCount_;
        }
        chart_.LineToPoint(n, value);
        lineOpen_ = true;
        statistics_.Add(value);
    } else {
        ++missed_;
        lineOpen_ = false;
    }
    Trim(n);

    chart_.SampleTaken(n);
    ++sampleCount_;
}

void SyncMeasurement::Trim(std::int32_t newest)
{
    // Items and samples do not match one to one (a line starts with a move,
    // a missed sample has none), so the chart is trimmed by sample number.
    const std::int64_t oldest = static_cast<std::int64_t>(newest) - chartSpan_;
    bool cutLine = false;
    while (!stretches_.empty() && stretches_.front().First < oldest) {
        Stretch& front = stretches_.front();
        std::size_t remove = front.Items();
        if (front.Last >= oldest) {
            // The line goes on past the cut: its first kept point becomes
            // its move.
            remove = static_cast<std::size_t>(oldest - front.First) + (front.Doubled ? 1 : 0);
            front.First = static_cast<std::int32_t>(oldest);
            front.Doubled = false;
            cutLine = true;
        } else {
            stretches_.pop_front();
        }
        for (std::size_t i = 0; i < remove; ++i)
            chart_.RemoveFirstItem();
        itemCount_ -= remove;
        if (cutLine) break;
    }
    if (cutLine) chart_.MakeFirstItemMove();
}

FittedRange FitToData(bool hasData, double minX, double minY, double maxX, double maxY,
                      std::int32_t lastSample, std::int32_t followSpan)
{
    // The oldest sample number a following view shows.
    const std::int64_t oldest =
        lastSample >= 0 ? std::max<std::int64_t>(0, std::int64_t{lastSample} - followSpan) : 0;
    if (!hasData) {
        minX = static_cast<double>(oldest);
        maxX = minX + 1;
        minY = -0.1;
        maxY = 0.1;
    } else if (minX == maxX) {
        maxX = minX + 1;
        minY -= 0.1;
        maxY += 0.1;
    }
    if (lastSample >= 0) {
        // Fitted to the good samples alone, a run of misses at the start or
        // the end would not show at all.
        minX = std::min(minX, static_cast<double>(oldest));
        maxX = std::max(maxX, static_cast<double>(lastSample));
    }
    const long double height = static_cast<long double>(maxY) - minY;
    // A box that holds its offset steady gives samples of no height; 5 % of
    // nothing would leave the axis equal bounds and identical labels. The
    // register's resolution, 1 us each way, gives it distinct ones.
    const long double margin = height == 0 ? kSteadyMarginUs : 0.05L * height;
    return {minX, minY - margin, maxX, maxY + margin};
}

void OffsetStatistics::Add(double value)
{
    if (count_ == 0) min_ = max_ = value;
    min_ = std::min(min_, value);
    max_ = std::max(max_, value);
    ++count_;
    const double delta = value - mean_;
    mean_ += delta / static_cast<double>(count_);
    m2_ += delta * (value - mean_);
}

double OffsetStatistics::StandardDeviation() const
{
    return count_ < 2 ? 0.0 : std::sqrt(m2_ / static_cast<double>(count_ - 1));
}

std::string MeasureLine(std::int32_t number, double value, const std::string& separator)
{
    // Offsets are whole microseconds; only another value needs the general
    // format's fractions.
    const bool whole = value == std::trunc(value) && std::abs(value) < 1e15;
    return std::to_string(number) + "\t" +
           (whole ? std::to_string(static_cast<long long>(value)) : FormatGeneral(value, separator));
}

std::string SampleReadout(const RunStore& run, double x, bool elapsed, const std::string& separator)
{
    if (run.Count() == 0 || !std::isfinite(x)) return {};
    // Sample N lies at x = N: the nearest one is the rounded x, within the run.
    const double clamped = std::clamp(std::round(x), 0.0, static_cast<double>(run.Count() - 1));
    return SampleReadout(run.At(static_cast<std::int64_t>(clamped)), elapsed, separator);
}

std::string SampleReadout(const SampleRecord& r, bool elapsed, const std::string& separator)
{
    std::string name;
    if (elapsed) {
        // Sample numbers count the timer's seconds since the start.
        const std::int64_t s = r.Number;
        char text[32];
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
        name = std::string("Elapsed ") + text;
    } else {
        name = "Sample " + std::to_string(r.Number);
    }
    return name +
           (r.Ok ? "   Offset " + FormatGeneral(r.Value, separator) + " us" : std::string("   missed"));
}

} // namespace zyntra
