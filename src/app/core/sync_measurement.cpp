#include "app/core/sync_measurement.h"

#include "app/core/number_format.h"

#include <algorithm>

namespace zyntra {

void SyncMeasurement::Reset()
{
    sampleCount_ = 0;
    measuring_ = false;
    missed_ = 0;
    lineOpen_ = false;
    items_.clear();
    chart_.ClearData();
}

void SyncMeasurement::Start()
{
    measuring_ = true;
    sampleCount_ = 0;
    missed_ = 0;
    lineOpen_ = false;
    lines_.clear();
    hasLines_ = true;
    items_.clear();
    chart_.ClearData();
}

void SyncMeasurement::Stop()
{
    measuring_ = false;
}

void SyncMeasurement::ReleaseLines()
{
    lines_.clear();
    lines_.shrink_to_fit();
    hasLines_ = false;
}

void SyncMeasurement::Sample(bool ok, std::uint16_t raw)
{
    const std::int32_t n = sampleCount_;
    if (ok) {
        const double value = static_cast<std::int16_t>(raw);
        if (!lineOpen_) {
            chart_.MoveToPoint(n, value);
            items_.push_back({n, true});
        }
        chart_.LineToPoint(n, value);
        items_.push_back({n, false});
        lineOpen_ = true;
        if (n <= LogLimit) lines_.push_back(FormatGeneral(n) + "\t" + FormatGeneral(value));
    } else {
        ++missed_;
        lineOpen_ = false;
    }

    // Items and samples do not match one to one (a line starts with a move,
    // a missed sample has none), so the chart is trimmed by sample number.
    const std::int64_t oldest = static_cast<std::int64_t>(n) - ChartSpan;
    bool trimmed = false;
    while (!items_.empty() && items_.front().X < oldest) {
        chart_.RemoveFirstItem();
        items_.pop_front();
        trimmed = true;
    }
    if (trimmed && !items_.empty() && !items_.front().Move) {
        chart_.MakeFirstItemMove();
        items_.front().Move = true;
    }

    FitThrough(n);
    ++sampleCount_;
}

void SyncMeasurement::Fit()
{
    FitThrough(sampleCount_ - 1);
}

void SyncMeasurement::FitThrough(std::int32_t last)
{
    double minX = 0, maxX = 1, minY = -0.1, maxY = 0.1;
    if (!items_.empty()) {
        chart_.FindDataRange(minX, minY, maxX, maxY);
        if (minX == maxX) {
            // A single sample: a unit wide view and 0.1 above and below it.
            maxX = minX + 1;
            minY -= 0.1;
            maxY += 0.1;
        }
    }
    if (last >= 0) {
        // Fitted to the good samples alone, a run of misses at the start or
        // the end would not show at all.
        const double oldest = static_cast<double>(std::max<std::int64_t>(0, std::int64_t{last} - ChartSpan));
        minX = std::min(minX, oldest);
        maxX = std::max(maxX, static_cast<double>(last));
    }
    const long double height = static_cast<long double>(maxY) - minY;
    const long double margin = 0.05L * height;
    chart_.SetLayerRange(minX, minY - margin, maxX, maxY + margin);
    chart_.Redraw();
}

std::string MeasurementFileText(const std::vector<std::string>& lines)
{
    std::string text;
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace zyntra
