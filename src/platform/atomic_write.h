#pragma once
// Writing a whole file so that a failure never costs the user the earlier
// one: the bytes go to a new file beside the target, which is flushed to disk
// and then renamed over the target in one step. Pictures and other files that
// are written in one piece use it. Only regular files are replaced: a rename
// over a FIFO or a device node would swap the node for a file (as root,
// /dev/null itself).
//   if (auto why = SaveTargetProblem(path); !why.empty()) refuse(why);
//   WriteFileAtomically(path, bytes); // throws EFileWriteError
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zyntra {

// A file that could not be written. The message is the user's text, with the
// file and the cause: "Cannot create file <path>: <cause>" when the file could
// not be made or put in place, "Stream write error: <path>: <cause>" when
// writing its contents failed.
class EFileWriteError : public std::runtime_error
{
  public:
    EFileWriteError(const std::string& message, bool couldNotCreate, std::string cause)
        : std::runtime_error(message), couldNotCreate_(couldNotCreate), cause_(std::move(cause))
    {
    }
    bool CouldNotCreate() const { return couldNotCreate_; }
    // What the system said, for callers that show the operator why
    // ("Permission denied", "No space left on device").
    const std::string& Cause() const { return cause_; }

  private:
    bool couldNotCreate_;
    std::string cause_;
};

// Why path cannot be written by WriteFileAtomically, found without opening
// it (so a FIFO does not block): empty when it names a regular file, a link
// to one, or nothing yet; otherwise the cause, e.g. "not a regular file (a
// FIFO)".
std::string SaveTargetProblem(const std::string& path);

// Writes size bytes to path, creating the file or replacing it whole. A
// symbolic link at path is followed (the file it names is replaced), and a
// file that existed keeps its permissions; anything else that exists there
// and is not a regular file is refused. On failure nothing at path has
// changed and no temporary file is left behind.
void WriteFileAtomically(const std::string& path, const void* data, std::size_t size);
inline void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    WriteFileAtomically(path, bytes.data(), bytes.size());
}

// The same for contents too large to hold in memory at once: Produce hands
// them to the sink piece by piece, in order. Whatever Produce throws (or the
// sink, "Stream write error" when a piece cannot be written) leaves the file
// at path as it was, removes the temporary file and is passed on.
//
//   WriteFileAtomically(path, [&](const ByteSink& put) {
//       for (const std::string& line : lines) put(line.data(), line.size());
//   });
using ByteSink = std::function<void(const void* data, std::size_t size)>;
void WriteFileAtomically(const std::string& path, const std::function<void(const ByteSink&)>& produce);

} // namespace zyntra
