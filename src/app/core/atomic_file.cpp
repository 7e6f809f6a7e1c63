#include "app/core/atomic_file.h"

#include "platform/atomic_write.h"

namespace zyntra {

void SaveFileAtomically(const std::string& path, const std::string& contents)
{
    SaveFileAtomically(path, [&](const ByteSink& put) { put(contents.data(), contents.size()); });
}

void SaveFileAtomically(const std::string& path, const std::function<void(const ByteSink&)>& produce)
{
    try {
        WriteFileAtomically(path, produce);
    } catch (const EFileWriteError& e) {
        // The operator is told which file and why, whatever step failed.
        throw EFCreateError(e.what());
    }
}

} // namespace zyntra
