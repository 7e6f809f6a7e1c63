/*
 * Checks a file's stat mode and reads a whole regular file under a byte bound with POSIX calls.
 * NotRegularFileCause names the kind of a non-regular file. ReadRegularFile opens without blocking
 * and refuses the file for that cause or for the size fstat reports. It then reads to end of file
 * into a buffer one byte longer than that size, and refuses a file that turns out larger than
 * maxBytes.
 */
#include "platform/file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zyntra {

std::string NotRegularFileCause(unsigned mode)
{
    if (S_ISREG(mode)) return {};
    const char* kind = S_ISDIR(mode)    ? "a directory"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "of an unknown kind";
    return std::string("not a regular file (") + kind + ")";
}

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents, std::string& error)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const auto fail = [&](const std::string& cause) {
        ::close(fd);
        error = path + ": " + cause;
        return false;
    };
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
    if (const std::string cause = NotRegularFileCause(st.st_mode); !cause.empty()) return fail(cause);
    const auto tooLarge = [&] {
        return fail("larger than " + std::to_string(maxBytes) + " bytes, more than such a file holds");
    };
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) return tooLarge();

    std::string bytes;
    // The spare byte shows whether the file grew: a 100-byte file fills all 101 bytes only if more
    // was written after fstat.
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    // A file that grows while it is read is cut at the bound, never read on.
    for (;;) {
        if (have == bytes.size()) {
            if (bytes.size() > maxBytes) return tooLarge();
            // Growth stops at maxBytes + 1, the least that proves the bound was passed: with
            // maxBytes 1000 and a 600-byte buffer, the next size is min(1001, 5296) = 1001.
            bytes.resize(std::min(maxBytes + 1, bytes.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (have > maxBytes) {
        error = path + ": larger than " + std::to_string(maxBytes) + " bytes, more than such a file holds";
        return false;
    }
    bytes.resize(have);
    contents = std::move(bytes);
    return true;
}

} // namespace zyntra
