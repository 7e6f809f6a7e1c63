#pragma once
// The live measurement of the sync offset between the two cameras: one reading
// of the box's offset register per timer tick, drawn over the sample number
// on a chart that keeps the last week (the whole run, for any run up to a
// week at one sample a second), and kept whole in the run's file.
//
// A reading that failed is no offset: nothing is drawn for it, the sample
// number still advances (so sample numbers stay seconds since the start),
// the line breaks there, the run counts it as missed and keeps it as such.
// Every sample of a run, however long, stays in the run (on disk) and in the
// statistics; memory grows only with what the chart holds, and stops growing
// after a week.
//
//   SyncMeasurement m(chart);
//   m.Start(recoveryPath, startMs);   // "" keeps the run in a temporary file
//   m.Sample(ok, raw, wallMs);        // once per tick
//   m.Run().ForEach(0, m.Run().Count(), ...);
#include "app/core/run_store.h"

#include <cstdint>
#include <deque>
#include <string>

namespace zyntra {

// The register that holds the offset in microseconds, signed 16-bit.
inline constexpr std::uint8_t kSyncOffsetRegister = 103;

// What the measurement asks of the chart it draws on.
class SyncChart
{
  public:
    virtual ~SyncChart() = default;
    virtual void ClearData() = 0;
    virtual void MoveToPoint(double x, double y) = 0;
    virtual void LineToPoint(double x, double y) = 0;
    virtual void RemoveFirstItem() = 0;
    // Turns the first item into a move to its own point: a line whose head was
    // trimmed away then starts at its first kept point instead of being drawn
    // in from the plot's corner.
    virtual void MakeFirstItemMove() = 0;
    // A sample has been taken (drawn, or missed): the view decides what it
    // shows of the data. The window fits its view to the data here; the
    // measurement itself keeps no view policy.
    virtual void SampleTaken(std::int32_t sampleNumber) = 0;
};

// The range a view fitted to the data shows: the data's extent with 5 % of
// its height above and below. Without data x 0..1 and y -0.11..0.11; a
// single sample (MinX = MaxX) gets a unit wide view 0.1 above and below.
// With LastSample (the latest sample number taken, -1 for none) the
// horizontal range reaches from the oldest sample number a following view
// shows (FollowSpan before it, or 0) to it, so missed samples at either end
// show as empty space; the data's extent is then that of this span.
// Samples of equal value get kSteadyMarginUs above and below instead.
inline constexpr long double kSteadyMarginUs = 1;
// A view that follows the data shows the last hour of it.
inline constexpr std::int32_t kFollowedSpan = 3600;
struct FittedRange
{
    long double XLow = 0, YLow = 0, XHigh = 0, YHigh = 0;
};
FittedRange FitToData(bool hasData, double minX, double minY, double maxX, double maxY,
                      std::int32_t lastSample = -1, std::int32_t followSpan = kFollowedSpan);

// Count, mean, standard deviation and extremes of the offsets of a run,
// updated sample by sample (Welford's method: no loss of precision over a
// weekend of samples, no list kept).
class OffsetStatistics
{
  public:
    void Add(double value);
    std::int64_t Count() const { return count_; }
    double Mean() const { return mean_; }
    // The sample standard deviation (n - 1); 0 below two samples.
    double StandardDeviation() const;
    double Min() const { return min_; }
    double Max() const { return max_; }

  private:
    std::int64_t count_ = 0;
    double mean_ = 0, m2_ = 0, min_ = 0, max_ = 0;
};

class SyncMeasurement
{
  public:
    // The chart keeps the samples numbered SampleCount - ChartSpan ..
    // SampleCount: a week at one sample a second, so that a run of up to a
    // week can be looked at whole while it goes on; the file keeps them all.
    static constexpr std::int32_t ChartSpan = 7 * 24 * 3600;
    static constexpr std::int32_t FollowSpan = kFollowedSpan;

    // ChartSpan other than the week: a chart that keeps less.
    explicit SyncMeasurement(SyncChart& chart, std::int32_t chartSpan = ChartSpan)
        : chart_(chart), chartSpan_(chartSpan)
    {
    }

    // The window's start-up: no sample, not measuring, empty chart. The
    // samples of an earlier run are kept.
    void Reset();
    // Starts a run begun at StartMs: counter to 0, a new empty run written to
    // RunFile (the recovery file; empty: a temporary file), empty chart.
    // False, with the cause in Error, when RunFile cannot be written: the
    // run then goes on in a temporary file (Run().Problem() says so).
    bool Start(const std::string& runFile = {}, std::int64_t startMs = 0, std::string* error = nullptr);
    // Ends the run; the chart, the samples and the counter stay for saving.
    void Stop();
    // One timer tick's reading of the offset register, taken at WallMs.
    void Sample(bool ok, std::uint16_t raw, std::int64_t wallMs = 0);
    // Lets the run go (the window is closing); a recovery file stays.
    void ReleaseLines();

    std::int32_t SampleCount() const { return sampleCount_; }
    bool Measuring() const { return measuring_; }
    // Samples of the current (or last) run whose reading failed.
    std::int32_t MissedCount() const { return missed_; }
    // Whether a run has been started since the program started (and not released).
    bool HasLines() const { return hasLines_; }
    // Every sample of the current (or last) run, missed ones included, in
    // order: the sample numbered N is at index N.
    const RunStore& Run() const { return run_; }
    RunStore& Run() { return run_; }
    // The offsets of the samples taken in the current (or last) run.
    const OffsetStatistics& Statistics() const { return statistics_; }
    // Number of chart items the measurement has put on the chart.
    std::size_t ChartItemCount() const { return itemCount_; }

  private:
    // An unbroken line on the chart: a move to First's point and a line to
    // every point First .. Last; after its head was trimmed away, the move
    // is made of the line to First, and Doubled is false.
    struct Stretch
    {
        std::int32_t First;
        std::int32_t Last;
        bool Doubled;
        std::size_t Items() const { return static_cast<std::size_t>(Last - First + 1) + (Doubled ? 1 : 0); }
    };
    void Trim(std::int32_t newest);

    SyncChart& chart_;
    std::int32_t chartSpan_;
    std::int32_t sampleCount_ = 0;
    bool measuring_ = false;
    std::int32_t missed_ = 0;
    bool hasLines_ = false;
    bool lineOpen_ = false; // the last sample was drawn, so the next one continues its line
    RunStore run_;
    // Mirrors the chart's list, for trimming by sample number: one entry per
    // line, not per item, so that a week on the chart costs the chart's
    // memory and little more.
    std::deque<Stretch> stretches_;
    std::size_t itemCount_ = 0;
    OffsetStatistics statistics_;
};

// One line of the measurement file: the sample number, a tab, the offset
// (the file puts carriage return and line feed after each).
std::string MeasureLine(std::int32_t number, double value, const std::string& separator);

// What the readout above the chart says for the pointer at X (in sample
// numbers): the sample taken nearest to it and its measured value, or
// "missed" for a reading that failed; empty when the run has no sample (or
// X is no number). Elapsed names the sample by its time since the start
// (h:mm:ss, hours beyond 24 as they come), as the X axis shows it then.
//   "Sample 4   Offset -72 us", "Elapsed 0:00:04   missed"
std::string SampleReadout(const RunStore& run, double x, bool elapsed, const std::string& separator);
// The same for one sample already found.
std::string SampleReadout(const SampleRecord& record, bool elapsed, const std::string& separator);

} // namespace zyntra
