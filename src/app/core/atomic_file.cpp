#include "app/core/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#define ZYNTRA_HAVE_FSYNC 1
#endif

namespace zyntra {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& cause)
{
    throw EFCreateError("Cannot create file " + path + ": " + cause);
}

int ProcessId()
{
#ifdef ZYNTRA_HAVE_FSYNC
    return static_cast<int>(::getpid());
#else
    return 0;
#endif
}

// Flushes the directory entry of a rename to disk; where that is not possible
// the rename is still atomic, only its durability is the system's.
void SyncDirectory([[maybe_unused]] const fs::path& dir)
{
#ifdef ZYNTRA_HAVE_FSYNC
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

} // namespace

void SaveFileAtomically(const std::string& path, const std::string& contents)
{
    if (path.empty()) Fail(path, "no file name");
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (fs::is_directory(target, ec)) Fail(path, std::strerror(EISDIR));
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";

    static std::atomic<unsigned> counter{0};
    fs::path temp;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temp = dir / ("." + target.filename().string() + ".tmp-" + std::to_string(ProcessId()) + "-" +
                      std::to_string(counter++));
        file = std::fopen(temp.c_str(), "wbx");
        if (!file && errno != EEXIST) Fail(path, std::strerror(errno));
    }
    if (!file) Fail(path, std::strerror(EEXIST));

    auto abandon = [&](int err) {
        if (file) std::fclose(file);
        file = nullptr;
        std::error_code ignored;
        fs::remove(temp, ignored);
        Fail(path, std::strerror(err));
    };

    if (!contents.empty() && std::fwrite(contents.data(), 1, contents.size(), file) != contents.size())
        abandon(errno ? errno : EIO);
    if (std::fflush(file) != 0) abandon(errno ? errno : EIO);
#ifdef ZYNTRA_HAVE_FSYNC
    if (::fsync(::fileno(file)) != 0 && errno != EINVAL) abandon(errno);
#endif
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0) abandon(errno ? errno : EIO);

    // A file that is replaced keeps the permissions it had.
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::exists(old)) fs::permissions(temp, old.permissions(), ec);

    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        Fail(path, ec.message());
    }
    SyncDirectory(dir);
}

} // namespace zyntra
