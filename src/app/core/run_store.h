#pragma once
// A run of the sync measurement kept in a file instead of in memory, so that
// a run of any length (a week at one sample a second is 604,800 samples)
// costs the same few kilobytes: each sample is appended as it is taken, and
// whatever needs the run again (saving it as a measurement file or CSV, the
// pointer readout far back in the run, a run left by an earlier program)
// reads it back from the file, in order or by position.
//
// With a path the file is the recovery file: a crash leaves the run there for
// the next start. Without one, or where that path cannot be written, the run
// goes to a private temporary file that no other program sees and that
// vanishes with this one. A write that fails (a full disk, an I/O error)
// loses nothing: the samples wait in memory, every later Append tries again,
// and Problem() says why and what is kept meanwhile.
//
//   RunStore run;
//   std::string error;
//   if (!run.Begin(recoveryPath, startMs, &error)) ...   // kept in a temporary file instead
//   run.Append({0, startMs, true, -12});
//   run.ForEach(0, run.Count(), [](const SampleRecord& r) { ... });
//   run.ForgetFile();  // saved: the recovery file goes, the samples stay readable
//
//   RunStore left;
//   if (left.Open(recoveryPath)) ... left.Count(), left.StartMs(), left.ForEach(...)
//
// The file: "Zyntra Communicator unsaved run 1<TAB><start, ms since 1970>\n",
// then one line per sample, "<number><TAB><ms since 1970><TAB><offset in
// us>\n", the offset empty for a missed sample. One owner thread, as the
// measurement that feeds it.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zyntra {

// One sample of a run: its number, when it was taken (milliseconds since
// 1970, UTC) and the offset in microseconds, or none for a missed reading.
struct SampleRecord
{
    std::int32_t Number = 0;
    std::int64_t WallMs = 0;
    bool Ok = false;
    double Value = 0;
    bool operator==(const SampleRecord&) const = default;
};

// The run's file could not be read back (it was changed or damaged under the
// program). The message names the file and the sample.
class ERunStoreError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

class RunStore
{
  public:
    // What the recovery file has taken is forced to the disk at least this
    // often (in real time, not samples: a run replayed fast must not wait on
    // the disk for each), so a power loss costs at most the samples of those
    // seconds; a crash of the program costs none.
    static constexpr int SyncSeconds = 10;

    RunStore() = default;
    RunStore(const RunStore&) = delete;
    RunStore& operator=(const RunStore&) = delete;
    ~RunStore() { Close(); }

    // Starts an empty run begun at StartMs, written to Path (created or
    // emptied; its folder made when missing). False, with the cause in
    // Error, when Path is empty or cannot be written: the run is then kept
    // in a temporary file (or in memory, where even that fails), never lost.
    bool Begin(const std::string& path, std::int64_t startMs, std::string* error = nullptr);
    // Takes up the run a file of this kind holds (one left by an earlier
    // program), to read it. A last line cut short, or anything after a line
    // that is not a sample, ends the run there. False when the file is
    // missing, not a regular file, or not a run file. Nothing is appended to
    // an opened run.
    bool Open(const std::string& path);
    // Adds the next sample. False when it could not be written to the file
    // now: it is kept in memory, and this and every later Append try again.
    bool Append(const SampleRecord& record);
    // Tries again to write what waits in memory, and forces what the file
    // took to the disk; true when nothing waits.
    bool Retry();
    // Forces the file to the disk and lets it go; the named file stays. The
    // store is empty afterwards.
    void Close();
    // The run was saved or thrown away: the named file is removed (when it
    // is still this run's), and the samples stay readable until Close or
    // Begin. Samples appended later go on to the same (nameless) file.
    void ForgetFile();

    // Whether a run is held (begun or opened, and not closed).
    bool IsOpen() const { return open_; }
    std::int64_t Count() const { return written_ + static_cast<std::int64_t>(waiting_.size()); }
    std::int64_t StartMs() const { return startMs_; }
    // The sample at Index (0 .. Count() - 1; in a run begun here the index is
    // the sample number). Throws std::out_of_range outside, ERunStoreError
    // when the file cannot be read back.
    SampleRecord At(std::int64_t index) const;
    // The latest sample, none in an empty run.
    std::optional<SampleRecord> Last() const { return last_; }
    // Calls F with the samples Index First .. First + Count - 1 in order (as
    // many of them as the run holds). Reads the file in pieces: memory does
    // not grow with Count. Throws ERunStoreError when the file cannot be read
    // back; what F throws passes on.
    void ForEach(std::int64_t first, std::int64_t count,
                 const std::function<void(const SampleRecord&)>& f) const;

    // The file the run is written to and that a crash leaves behind; empty
    // when it is a temporary file (or none), or was forgotten.
    const std::string& Path() const { return path_; }
    // Samples held in memory only, because the file could not take them.
    std::int64_t Waiting() const { return static_cast<std::int64_t>(waiting_.size()); }
    // Why samples are not where they should be, in one sentence with what is
    // kept meanwhile; empty when every sample is in the file the run asked
    // for. ProblemBrief says the same in a few words for a status line.
    std::string Problem() const;
    std::string ProblemBrief() const;

  private:
    int fd_ = -1;
    bool open_ = false;
    bool appendable_ = false;
    bool temporary_ = false;
    std::string path_;
    std::string wantedPath_; // the path asked for, also when it could not be used
    std::string fileError_;  // why the path asked for is not used
    std::string writeError_; // why the latest write failed; empty once one succeeds
    std::int64_t startMs_ = 0;
    std::int64_t written_ = 0;     // samples whose lines are whole in the file
    std::int64_t fileBytes_ = 0;   // the end of the last whole line
    std::size_t partialBytes_ = 0; // bytes of the first waiting sample's line already in the file
    int unsynced_ = 0;
    std::chrono::steady_clock::time_point synced_{};
    std::vector<std::int64_t> index_; // where every IndexEvery-th sample's line starts
    std::deque<SampleRecord> waiting_;
    std::optional<SampleRecord> last_;
    std::string out_;               // the lines of one write, kept to spare an allocation per sample
    std::vector<std::size_t> ends_; // where each of them ends

    static constexpr std::int64_t IndexEvery = 1024;

    void Reset();
    bool OpenTemporary(std::string& error);
    bool WriteHeader(std::string& error);
    bool Flush();
    void Indexed(std::size_t lineLength);
};

} // namespace zyntra
