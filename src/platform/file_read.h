#pragma once
// Reading a whole file that a user named, without trusting what is there: a
// FIFO or a device (/dev/zero, a terminal) is refused without blocking in
// open() or reading for ever, and a file larger than the caller's bound is
// refused before any of it is read, so a stray 1 GB file costs no memory.
//   std::string text, error;
//   if (!ReadRegularFile(path, 1 << 20, text, error)) Refuse(error);
#include <cstddef>
#include <string>

namespace zyntra {

// "not a regular file (a FIFO)" and the like for a file mode of stat(), or
// empty for a regular file.
std::string NotRegularFileCause(unsigned mode);

// Reads the regular file at path (a link to one is followed) into contents.
// False, with error naming the path and the cause, when it cannot be opened,
// is not a regular file, holds more than maxBytes or cannot be read.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents,
                     std::string& error);

} // namespace zyntra
