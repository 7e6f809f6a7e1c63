#include "app/core/atomic_file.h"

#include "platform/atomic_write.h"

namespace zyntra {

void SaveFileAtomically(const std::string& path, const std::string& contents)
{
    try {
        WriteFileAtomically(path, contents.data(), contents.size());
    } catch (const EFileWriteError& e) {
        // The operator is told which file and why, whatever step failed.
        throw EFCreateError(e.what());
    }
}

} // namespace zyntra
