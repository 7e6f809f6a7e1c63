#pragma once
// Saving a file so that a failure never costs the operator the earlier one:
// the contents go to a new file beside the target, which is flushed to disk
// and then renamed over the target in one step.
#include "platform/atomic_write.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace zyntra {

// A file that could not be written. The message names the file and the cause.
class EFCreateError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// Writes Contents to Path, creating the file or replacing it whole. A symbolic
// link at Path is followed, and a file that existed keeps its permissions;
// a FIFO, device or directory at Path is refused. Throws EFCreateError
// "Cannot create file <path>: <cause>" (or "Stream write error: <path>:
// <cause>" when the contents could not be written) and leaves any earlier
// file as it was.
void SaveFileAtomically(const std::string& path, const std::string& contents);
// The same for contents handed over piece by piece (a run too long to hold
// as one text); what Produce throws leaves the earlier file and passes on.
void SaveFileAtomically(const std::string& path, const std::function<void(const ByteSink&)>& produce);

} // namespace zyntra
