#include "platform/atomic_write.h"

#include "platform/file_read.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define ZYNTRA_ATOMIC_POSIX 1
#endif

namespace zyntra {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void CannotCreate(const std::string& path, const std::string& cause)
{
    throw EFileWriteError("Cannot create file " + path + ": " + cause, true, cause);
}

[[noreturn]] void WriteFailed(const std::string& path, int err)
{
    throw EFileWriteError("Stream write error: " + path + ": " + std::strerror(err), false,
                          std::strerror(err));
}

// The file a link at path names, or path itself.
fs::path ResolvedTarget(const std::string& path)
{
    std::error_code ec;
    fs::path target(path);
    // Replacing the link itself would cut it off from the file it names.
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    return target;
}

long ProcessId()
{
#ifdef ZYNTRA_ATOMIC_POSIX
    return static_cast<long>(::getpid());
#else
    return 0;
#endif
}

// The rename is atomic either way; flushing the directory makes it survive a
// power cut too, where the system allows it.
void SyncDirectory([[maybe_unused]] const fs::path& dir)
{
#ifdef ZYNTRA_ATOMIC_POSIX
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

} // namespace

std::string SaveTargetProblem(const std::string& path)
{
    if (path.empty()) return "no file name";
#ifdef ZYNTRA_ATOMIC_POSIX
    struct stat st
    {
    };
    // stat, never open: opening a FIFO waits for a reader.
    if (::stat(ResolvedTarget(path).c_str(), &st) != 0) return {};
    return NotRegularFileCause(st.st_mode);
#else
    std::error_code ec;
    const fs::file_status st = fs::status(ResolvedTarget(path), ec);
    if (ec || !fs::exists(st) || fs::is_regular_file(st)) return {};
    return "not a regular file";
#endif
}

void WriteFileAtomically(const std::string& path, const void* data, std::size_t size)
{
    WriteFileAtomically(path, [&](const ByteSink& put) {
        if (size > 0) put(data, size);
    });
}

void WriteFileAtomically(const std::string& path, const std::function<void(const ByteSink&)>& produce)
{
    if (path.empty()) CannotCreate(path, "no file name");
    std::error_code ec;
    const fs::path target = ResolvedTarget(path);
    const std::string problem = SaveTargetProblem(path);
    if (!problem.empty()) CannotCreate(path, problem);
    if (target.filename().empty()) CannotCreate(path, "no file name");
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";

    static std::atomic<unsigned> counter{0};
    // Part of the name only: a target name near the file system's limit
    // leaves no room for the suffix.
    const std::string stem = target.filename().string().substr(0, 64);
    fs::path temp;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temp = dir / ("." + stem + ".tmp-" + std::to_string(ProcessId()) + "-" + std::to_string(counter++));
        file = std::fopen(temp.c_str(), "wbx");
        if (!file && errno != EEXIST) CannotCreate(path, std::strerror(errno));
    }
    if (!file) CannotCreate(path, std::strerror(EEXIST));

    const auto discard = [&] {
        if (file) std::fclose(file);
        file = nullptr;
        std::error_code ignored;
        fs::remove(temp, ignored);
    };
    const auto abandon = [&](int err) {
        discard();
        WriteFailed(path, err);
    };
    const ByteSink put = [&](const void* data, std::size_t size) {
        if (!file) WriteFailed(path, EBADF); // a producer that went on after a failed piece
        if (size > 0 && std::fwrite(data, 1, size, file) != size) abandon(errno ? errno : EIO);
    };
    try {
        produce(put);
    } catch (...) {
        discard();
        throw;
    }
    if (std::fflush(file) != 0) abandon(errno ? errno : EIO);
#ifdef ZYNTRA_ATOMIC_POSIX
    if (::fsync(::fileno(file)) != 0 && errno != EINVAL) abandon(errno);
#endif
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0) abandon(errno ? errno : EIO);

    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::exists(old)) fs::permissions(temp, old.permissions(), ec);

    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        CannotCreate(path, ec.message());
    }
    SyncDirectory(dir);
}

} // namespace zyntra
