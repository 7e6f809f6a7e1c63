#pragma once
// Disks that refuse more, and take more again, for writers that must lose
// nothing meanwhile: a file-size limit (the system's own refusal, "File too
// large", available to any user) and a small file system filled up ("No
// space left on device"; mounting it needs root, Folder() is empty without).
//
//   test::FileSizeLimit disk;
//   writer.Begin(disk.Folder() + "/run.txt", ...);
//   disk.Fill(disk.Folder() + "/run.txt");   // the next writes fail
//   disk.Free();                             // and succeed again
#include "temp_dir.h"

#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zyntra::test {

class FullDisk
{
  public:
    virtual ~FullDisk() = default;
    // The folder the run's file goes in; empty when this way is unavailable.
    virtual std::string Folder() = 0;
    virtual void Fill(const std::string& runFile) = 0;
    virtual void Free() = 0;
    virtual const char* Cause() const = 0;
};

class FileSizeLimit : public FullDisk
{
  public:
    FileSizeLimit()
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN); // the refusal, not the signal, is wanted
    }
    ~FileSizeLimit() override
    {
        Free();
        std::signal(SIGXFSZ, oldHandler_);
    }
    std::string Folder() override { return dir_.Path().string(); }
    void Fill(const std::string& runFile) override
    {
        // Room for a line and a half more: the next write is cut mid-line.
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(runFile) + 45);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    void Free() override { setrlimit(RLIMIT_FSIZE, &saved_); }
    const char* Cause() const override { return "File too large"; }

  private:
    TempDir dir_;
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

class SmallFileSystem : public FullDisk
{
  public:
    SmallFileSystem() { mounted_ = ::mount("tmpfs", dir_.Path().c_str(), "tmpfs", 0, "size=256k") == 0; }
    ~SmallFileSystem() override
    {
        if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
    }
    std::string Folder() override { return mounted_ ? dir_.Path().string() : std::string(); }
    void Fill(const std::string&) override
    {
        const int fd = ::open(dir_.File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return;
        // Blocks while they fit, then what is left of the last page byte by byte.
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "x", 1) > 0) {
        }
        ::close(fd);
    }
    void Free() override { std::filesystem::remove(dir_.File("filler")); }
    const char* Cause() const override { return "No space left on device"; }

  private:
    TempDir dir_;
    bool mounted_ = false;
};

} // namespace zyntra::test
