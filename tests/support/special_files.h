#pragma once
// Things at a path that are not regular files, for tests of every writer and
// reader: a FIFO, a character device, a directory and a link to a device,
// made in a folder of the test's own. The device is a node of the null
// device made with mknod where the test may (as root); elsewhere the
// system's /dev/null stands in, which a writer without root cannot replace
// either, so a writer that failed to refuse it cannot do harm in a test.
//   SpecialFiles special(dir.Path(), ".svg");
//   for (const SpecialFile& f : special.All()) { ... f.Path ... f.StillThere() ... }
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zyntra::test {

struct SpecialFile
{
    std::string Name; // for messages: "FIFO", "character device", ...
    std::string Path;
    // The kind it must still be after a refused write, through any link.
    mode_t Kind = 0;
    bool StillThere() const
    {
        struct stat st
        {
        };
        return ::stat(Path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == Kind;
    }
};

class SpecialFiles
{
  public:
    // Suffix ends each name (".svg" for a picture writer that goes by it).
    explicit SpecialFiles(const std::filesystem::path& dir, const std::string& suffix = {})
    {
        const std::string fifo = (dir / (std::string("fifo") + suffix)).string();
        if (::mkfifo(fifo.c_str(), 0600) == 0) all_.push_back({"FIFO", fifo, S_IFIFO});
        std::string device = (dir / (std::string("null") + suffix)).string();
        if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            // Only where the test cannot replace the system's node itself,
            // and where the writer takes the name as it stands.
            device = ::geteuid() != 0 && suffix.empty() ? "/dev/null" : std::string();
        }
        if (!device.empty()) {
            all_.push_back({"character device", device, S_IFCHR});
            const std::string link = (dir / (std::string("null-link") + suffix)).string();
            std::error_code ec;
            std::filesystem::create_symlink(device, link, ec);
            if (!ec) all_.push_back({"link to a character device", link, S_IFCHR});
        }
        const std::string folder = (dir / (std::string("folder") + suffix)).string();
        std::error_code ec;
        if (std::filesystem::create_directory(folder, ec)) all_.push_back({"directory", folder, S_IFDIR});
    }

    const std::vector<SpecialFile>& All() const { return all_; }
    // Whether the FIFO and a device could be made here (tests say so when not).
    bool Complete() const { return all_.size() == 4; }

  private:
    std::vector<SpecialFile> all_;
};

} // namespace zyntra::test
