/*
 * Keeps the samples of a run that is being measured in an append-only file and reads them back on
 * demand. The file starts with kHeader, a tab and the start time in milliseconds, then holds one
 * line per sample: number, tab, wall time, tab, value (empty for a missed sample). Begin makes the
 * recovery file at a path or falls back to a nameless temporary file. Append queues records and
 * Flush writes them, remembering the offset of every IndexEvery-th line so ForEach can seek with
 * pread. Open instead reads back an existing file for review, and that store never appends.
 */
#include "app/core/run_store.h"

#include "platform/number_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zyntra {

namespace {

// First line of every store file, followed by a tab and the start time; Open refuses any file
// whose first line does not begin with it and a tab.
constexpr std::string_view kHeader = "Zyntra Communicator unsaved run 1";
// Far longer than any line the store writes: a longer one is not ours, and
// reading stops there instead of growing a buffer through a huge file.
constexpr std::size_t kMaxLine = 256;
// Both the size of one pread refill in LineReader and the batch size Flush builds before writing.
// A batch can pass it by one line, because the size is checked before each line is added.
constexpr std::size_t kChunk = 64 * 1024;

// A whole number of the file by the one grammar of numbers.
template <class T> bool ReadWhole(std::string_view text, T& value)
{
    // The bounds are T's own range, so the cast cannot narrow a value that was accepted; on
    // failure Value is left as it was.
    const auto v = ParseWhole(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (v) value = static_cast<T>(*v);
    return v.has_value();
}

// Appends the sample's line to Out, without allocating for each.
void AppendRecordLine(std::string& out, const SampleRecord& r)
{
    // A sample numbered 5 at wall time 1000 with offset -42 becomes "5\t1000\t-42\n"; a missed one
    // leaves the third field empty: "5\t1000\t\n".
    char line[64];
    char* p = line;
    char* const end = line + sizeof line;
    p = std::to_chars(p, end, r.Number).ptr;
    *p++ = '\t';
    p = std::to_chars(p, end, r.WallMs).ptr;
    *p++ = '\t';
    if (r.Ok) p = std::to_chars(p, end, static_cast<long long>(r.Value)).ptr;
    *p++ = '\n';
    out.append(line, p);
}

// The inverse of AppendRecordLine. Both tabs must be present; an empty third field gives a missed
// record (Ok false, other fields reset), and a value outside -32768..32767 refuses the line. For
// example "5\t1000\t40000" is refused. On refusal R may already hold some of its fields.
bool ParseRecordLine(std::string_view line, SampleRecord& r)
{
    const std::size_t tab1 = line.find('\t');
    if (tab1 == std::string_view::npos) return false;
    const std::size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) return false;
    r = {};
    if (!ReadWhole(line.substr(0, tab1), r.Number) ||
        !ReadWhole(line.substr(tab1 + 1, tab2 - tab1 - 1), r.WallMs))
        return false;
    const std::string_view value = line.substr(tab2 + 1);
    if (value.empty()) return true;
    int v = 0;
    if (!ReadWhole(value, v) || v < -32768 || v > 32767) return false;
    r.Ok = true;
    r.Value = v;
    return true;
}

std::string Cause(const std::string& file, int err)
{
    return file + ": " + std::strerror(err);
}

// Whole lines of a file between two offsets, read in pieces with pread, so
// that reading never moves the offset the appends use.
class LineReader
{
  public:
    enum Result
    {
        Line,
        End,    // no whole line left before the end
        Foreign // a line too long to be ours
    };

    LineReader(int fd, std::int64_t from, std::int64_t to) : fd_(fd), pos_(from), end_(to), offset_(from) {}

    // Looks for a newline from start_ in the buffer. If none is found, it compacts the buffer and
    // refills it with up to kChunk bytes at pos_, then looks again. The returned view points into
    // buffer_ and is invalid after the next call. A last line without a newline is never returned:
    // End comes instead. Callers stop at the first result other than Line.
    Result Next(std::string_view& line)
    {
        for (;;) {
            const std::size_t nl = buffer_.find('\n', start_);
            if (nl != std::string::npos) {
                line = std::string_view(buffer_).substr(start_, nl - start_);
                // Taken before start_ moves, so LineStart and NextStart bracket the line with its
                // newline; their difference is the length Open indexes.
                lineStart_ = offset_ + static_cast<std::int64_t>(start_);
                start_ = nl + 1;
                return line.size() > kMaxLine ? Foreign : Line;
            }
            if (buffer_.size() - start_ > kMaxLine) return Foreign;
            if (pos_ >= end_) return End;
            // Keep the piece of a line that is cut by the buffer's end.
            offset_ += static_cast<std::int64_t>(start_);
            buffer_.erase(0, start_);
            start_ = 0;
            const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, end_ - pos_));
            const std::size_t old = buffer_.size();
            buffer_.resize(old + want);
            ssize_t n = 0;
            do
                n = ::pread(fd_, buffer_.data() + old, want, pos_);
            while (n < 0 && errno == EINTR);
            // The errno is kept for Error() and the failure reported as End, so ForEach can name
            // the cause in its exception.
            if (n < 0) {
                error_ = errno;
                buffer_.resize(old);
                return End;
            }
            buffer_.resize(old + static_cast<std::size_t>(n));
            if (n == 0) {
                end_ = pos_; // the file is shorter than it was said to be
                return End;
            }
            pos_ += n;
        }
    }
    // Where the line Next gave last starts in the file, and where the next begins.
    std::int64_t LineStart() const { return lineStart_; }
    std::int64_t NextStart() const { return offset_ + static_cast<std::int64_t>(start_); }
    int Error() const { return error_; }

  private:
    int fd_;
    std::int64_t pos_, end_;
    std::int64_t offset_; // the file offset of buffer_[0]
    std::string buffer_;
    std::size_t start_ = 0;
    std::int64_t lineStart_ = 0;
    int error_ = 0;
};

// Begin checks this before ftruncate, so a device or pipe at the path is never truncated.
bool IsRegularFile(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// Returns every field to the closed state; shrink_to_fit releases the memory of a long run's index
// and queue. It does not close fd_: Close does that before calling it.
void RunStore::Reset()
{
    open_ = false;
    appendable_ = false;
    temporary_ = false;
    path_.clear();
    wantedPath_.clear();
    fileError_.clear();
    writeError_.clear();
    startMs_ = 0;
    written_ = 0;
    fileBytes_ = 0;
    partialBytes_ = 0;
    unsynced_ = 0;
    synced_ = {};
    index_.clear();
    index_.shrink_to_fit();
    waiting_.clear();
    waiting_.shrink_to_fit();
    last_.reset();
}

// open_ and appendable_ are set even when no file can be made, so Append keeps queueing records in
// memory. With a path that fails, the run goes on in a temporary file, fileError_ keeps why, and
// the call still returns false. With an empty path, only the temporary file's failure is returned.
bool RunStore::Begin(const std::string& path, std::int64_t startMs, std::string* error)
{
    Close();
    open_ = true;
    appendable_ = true;
    startMs_ = startMs;
    wantedPath_ = path;
    std::string why;
    if (!path.empty()) {
        std::error_code folder;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), folder);
        // Not truncated before it is known to be a file: a device or a pipe at
        // the path must be left alone, and opening one must not block.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0) {
            // A folder that could not be made says more than its missing file.
            why = errno == ENOENT && folder ? path + ": " + folder.message() : Cause(path, errno);
        } else if (!IsRegularFile(fd)) {
            why = path + ": not a regular file";
            ::close(fd);
        } else if (::ftruncate(fd, 0) != 0) {
            why = Cause(path, errno);
            ::close(fd);
        } else {
            ::fcntl(fd, F_SETFL, O_APPEND);
            // The flags were just set to O_APPEND alone, which drops O_NONBLOCK, so later writes
            // block as usual.
            fd_ = fd;
            path_ = path;
            // On failure fd_ is back to -1, so the temporary fallback below takes over.
            if (!WriteHeader(why)) {
                ::close(fd_);
                fd_ = -1;
                path_.clear();
            }
        }
        fileError_ = why;
    }
    if (fd_ < 0) {
        std::string tempWhy;
        if (!OpenTemporary(tempWhy)) writeError_ = tempWhy;
        if (path.empty()) why = tempWhy;
    }
    if (error) *error = why;
    return why.empty();
}

// Either kind of file vanishes when it is closed: O_TMPFILE never gives it a name, and mkstemp's
// file is unlinked at once. temporary_ makes WriteHeader and Flush skip fdatasync.
bool RunStore::OpenTemporary(std::string& error)
{
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        // No nameless files here: a named one, unlinked at once.
        std::string name = (dir / "zyntra-run-XXXXXX").string();
        // mkstemp replaces the XXXXXX in place, which is why name.data() is passed and name is
        // used afterwards.
        fd = ::mkstemp(name.data());
        if (fd < 0) {
            error = Cause(name, errno);
            return false;
        }
        ::unlink(name.c_str());
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    fd_ = fd;
    temporary_ = true;
    if (!WriteHeader(error)) {
        error = "temporary file in " + dir.string() + ": " + error;
        ::close(fd_);
        fd_ = -1;
        temporary_ = false;
        return false;
    }
    return true;
}

// Partial writes are resumed, and a write of 0 bytes counts as ENOSPC. Afterwards fileBytes_ is
// the header's length, which is where sample 0 starts: with startMs 1000 the header is 33 + 1 + 4
// + 1 = 39 bytes. EINVAL from fdatasync is tolerated.
bool RunStore::WriteHeader(std::string& error)
{
    const std::string header = std::string(kHeader) + "\t" + std::to_string(startMs_) + "\n";
    std::size_t done = 0;
    while (done < header.size()) {
        const ssize_t n = ::write(fd_, header.data() + done, header.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = Cause(path_.empty() ? std::string("temporary file") : path_, n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!temporary_ && ::fdatasync(fd_) != 0 && errno != EINVAL) {
        error = Cause(path_, errno);
        return false;
    }
    synced_ = std::chrono::steady_clock::now();
    fileBytes_ = static_cast<std::int64_t>(header.size());
    return true;
}

// appendable_ stays false after Close, so a store opened this way only reads: Append refuses and
// Problem stays empty. Reading stops at the first line that fails to parse or is cut short.
// fileBytes_ then ends after the last good line, so ForEach never reads past it. Returns false for
// a file that is not regular or lacks the header.
bool RunStore::Open(const std::string& path)
{
    Close();
    // Non-blocking: a pipe at the path would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    LineReader reader(fd, 0, st.st_size);
    std::string_view line;
    const std::string header = std::string(kHeader) + "\t";
    if (reader.Next(line) != LineReader::Line || line.substr(0, header.size()) != header ||
        !ReadWhole(line.substr(header.size()), startMs_)) {
        ::close(fd);
        startMs_ = 0;
        return false;
    }
    fd_ = fd;
    open_ = true;
    path_ = path;
    wantedPath_ = path;
    fileBytes_ = reader.NextStart();
    SampleRecord r;
    while (reader.Next(line) == LineReader::Line && ParseRecordLine(line, r)) {
        Indexed(static_cast<std::size_t>(reader.NextStart() - reader.LineStart()));
        last_ = r;
    }
    // Indexed counted every line read as unsynced, but they were already on disk.
    unsynced_ = 0;
    return true;
}

void RunStore::Indexed(std::size_t lineLength)
{
    if (written_ % IndexEvery == 0) index_.push_back(fileBytes_);
    fileBytes_ += static_cast<std::int64_t>(lineLength);
    ++written_;
    ++unsynced_;
}

// The record is queued before Flush, so a failed write keeps it in waiting_ for the next attempt;
// last_ follows the newest sample whether or not it reached the disk.
bool RunStore::Append(const SampleRecord& record)
{
    if (!open_ || !appendable_) return false;
    waiting_.push_back(record);
    last_ = record;
    return Flush();
}

// Unlike Flush, this syncs any unsynced lines without waiting for SyncSeconds to pass.
bool RunStore::Retry()
{
    const bool flushed = Flush();
    if (fd_ >= 0 && appendable_ && unsynced_ > 0) {
        ::fdatasync(fd_);
        unsynced_ = 0;
    }
    return flushed;
}

// Only records whose lines were written completely leave waiting_. Take lines of 10 and 12 bytes
// where the write stops after 15: the first record is popped and indexed, and partialBytes_
// becomes 5. The next call rebuilds the same 12-byte line first and resumes writing at its byte 5,
// so nothing is written twice.
bool RunStore::Flush()
{
    if (waiting_.empty()) return true;
    if (fd_ < 0) {
        // Nothing could be made at Begin: samples are written from the first.
        std::string why;
        if (!appendable_ || !OpenTemporary(why)) {
            if (!why.empty()) writeError_ = why;
            return false;
        }
    }
    const std::string file = path_.empty() ? std::string("temporary file") : path_;
    while (!waiting_.empty()) {
        // Members reused from call to call, so their capacity is not allocated again for each
        // batch.
        std::string& out = out_;
        std::vector<std::size_t>& ends = ends_;
        out.clear();
        ends.clear();
        for (auto it = waiting_.begin(); it != waiting_.end() && out.size() < kChunk; ++it) {
            AppendRecordLine(out, *it);
            ends.push_back(out.size());
        }
        // A line the last attempt wrote in part goes on where it stopped.
        std::size_t done = partialBytes_;
        int failure = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fd_, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failure = n < 0 ? errno : ENOSPC;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        std::size_t lineStart = 0;
        for (std::size_t k = 0; k < ends.size() && ends[k] <= done; ++k) {
            Indexed(ends[k] - lineStart);
            lineStart = ends[k];
            waiting_.pop_front();
        }
        partialBytes_ = done - lineStart;
        // The records not yet written stay queued; Append or Retry tries them again later.
        if (failure != 0) {
            writeError_ = Cause(file, failure);
            return false;
        }
    }
    writeError_.clear();
    // A temporary file has nobody to survive a power loss for.
    const auto now = std::chrono::steady_clock::now();
    // A file store is synced at most once per SyncSeconds, so a crash loses at most that span of
    // samples.
    if (!temporary_ && now - synced_ >= std::chrono::seconds(SyncSeconds)) {
        ::fdatasync(fd_);
        unsynced_ = 0;
        synced_ = now;
    }
    return true;
}

void RunStore::Close()
{
    if (fd_ >= 0) {
        if (appendable_) ::fdatasync(fd_);
        ::close(fd_);
        fd_ = -1;
    }
    Reset();
}

// Writing goes on through the open descriptor to a file without a name, so the store now counts as
// temporary. Clearing fileError_ also ends Problem's recovery warning. The device and inode are
// compared so a file someone else created at the name is not removed.
void RunStore::ForgetFile()
{
    if (path_.empty() || fd_ < 0) return;
    // Only this run's file: another one may have taken the name since.
    struct stat mine
    {
    }, named{};
    if (::fstat(fd_, &mine) == 0 && ::stat(path_.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
        mine.st_ino == named.st_ino)
        ::unlink(path_.c_str());
    path_.clear();
    temporary_ = true;
    fileError_.clear();
    wantedPath_.clear();
}

SampleRecord RunStore::At(std::int64_t index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("no sample " + std::to_string(index) + " in the run");
    SampleRecord found;
    ForEach(index, 1, [&](const SampleRecord& r) { found = r; });
    return found;
}

// A negative first counts from 0, and count <= 0 yields nothing. The inner min keeps first + count
// from overflowing for a huge count. Records already written are read from disk, starting at the
// nearest indexed line: with IndexEvery 100, sample 250 starts at index_[2] and skips 50 lines.
// Any unreadable line throws ERunStoreError; later records come from waiting_.
void RunStore::ForEach(std::int64_t first, std::int64_t count,
                       const std::function<void(const SampleRecord&)>& f) const
{
    first = std::max<std::int64_t>(first, 0);
    const std::int64_t stop = count <= 0 ? first : std::min(Count(), first + std::min(count, Count()));
    std::int64_t i = first;
    if (i < written_ && i < stop) {
        const std::int64_t block = i / IndexEvery;
        // The reader stops at fileBytes_, so the partly written bytes of a line after it are never
        // read as a sample.
        LineReader reader(fd_, index_[static_cast<std::size_t>(block)], fileBytes_);
        std::string_view line;
        SampleRecord r;
        const auto damaged = [&](std::int64_t at) {
            const std::string file = path_.empty() ? std::string("the run's temporary file") : path_;
            const std::string cause = reader.Error() ? std::string(": ") + std::strerror(reader.Error()) : "";
            throw ERunStoreError("Cannot read sample " + std::to_string(at) + " back from " + file + cause);
        };
        for (std::int64_t k = block * IndexEvery; k < i; ++k)
            if (reader.Next(line) != LineReader::Line) damaged(k);
        for (; i < written_ && i < stop; ++i) {
            if (reader.Next(line) != LineReader::Line || !ParseRecordLine(line, r)) damaged(i);
            f(r);
        }
    }
    for (; i < stop; ++i)
        f(waiting_[static_cast<std::size_t>(i - written_)]);
}

namespace {

// The system's words without the file they were said of.
std::string CauseOnly(const std::string& error)
{
    // "path: No space left on device" gives "No space left on device"; text without ": " is
    // returned whole.
    const std::size_t colon = error.rfind(": ");
    return colon == std::string::npos ? error : error.substr(colon + 2);
}

} // namespace

// Returns the first that applies: no file at all, a file whose writes are failing with samples
// queued, or a temporary file used because the recovery file failed. An empty string means there
// is no problem.
std::string RunStore::Problem() const
{
    if (!appendable_) return {};
    const std::string waiting = std::to_string(Waiting()) + (Waiting() == 1 ? " sample is" : " samples are") +
                                " kept in memory only and written as soon as the disk takes them again";
    if (fd_ < 0) {
        const std::string cause = fileError_.empty()    ? writeError_
                                  : writeError_.empty() ? fileError_
                                                        : fileError_ + "; " + writeError_;
        return "Cannot write the run to disk (" + cause + "). Its " + waiting + ".";
    }
    if (!writeError_.empty() && Waiting() > 0) {
        const std::string onDisk = written_ == 0
                                       ? std::string("No sample is on disk yet")
                                       : "Samples 0 to " + std::to_string(written_ - 1) + " are on disk";
        return "Cannot write the run: " + writeError_ + ". " + onDisk + "; the last " + waiting + ".";
    }
    if (!fileError_.empty())
        return "The run is not kept for recovery after a crash: " + fileError_ +
               ". It is kept in a temporary file until the program ends.";
    return {};
}

// The same three cases as Problem, shortened for a status line, for example "Disk: No space left
// on device; 3 in memory only".
std::string RunStore::ProblemBrief() const
{
    if (!appendable_) return {};
    if (fd_ < 0 || (!writeError_.empty() && Waiting() > 0))
        return "Disk: " + CauseOnly(writeError_.empty() ? fileError_ : writeError_) + "; " +
               std::to_string(Waiting()) + " in memory only";
    if (!fileError_.empty()) return "No recovery file: " + CauseOnly(fileError_);
    return {};
}

} // namespace zyntra
