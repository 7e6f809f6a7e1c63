// Reading a file a user named: what is not a regular file is refused without
// blocking, and a file past the bound is refused without being read.
#include "platform/file_read.h"

#include "support/special_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zyntra {
namespace {

using test::TempDir;

long PeakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST(ReadRegularFile, ReadsAFileWithinItsBound)
{
    TempDir dir;
    test::WriteFileBytes(dir.File("a"), std::string("x\0y\n", 4));
    std::string text, error;
    ASSERT_TRUE(ReadRegularFile(dir.File("a"), 4, text, error)) << error;
    EXPECT_EQ(text, std::string("x\0y\n", 4));
    EXPECT_FALSE(ReadRegularFile(dir.File("a"), 3, text, error));
    EXPECT_NE(error.find("larger than 3 bytes"), std::string::npos) << error;
    EXPECT_FALSE(ReadRegularFile(dir.File("missing"), 10, text, error));
    EXPECT_EQ(error, dir.File("missing") + ": No such file or directory");
}

// A FIFO without a writer would block a plain open() for ever; a device
// would be read without end. Each must come back at once, refused.
TEST(ReadRegularFile, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    TempDir dir;
    test::SpecialFiles special(dir.Path());
    ASSERT_GE(special.All().size(), 2u);
    const auto start = std::chrono::steady_clock::now();
    for (const test::SpecialFile& f : special.All()) {
        std::string text = "before", error;
        EXPECT_FALSE(ReadRegularFile(f.Path, 1 << 20, text, error)) << f.Name;
        EXPECT_EQ(error.rfind(f.Path + ": not a regular file", 0), 0u) << error;
        EXPECT_EQ(text, "before");
    }
    std::string text, error;
    EXPECT_FALSE(ReadRegularFile("/dev/zero", 1 << 20, text, error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A sparse file of 1 GB costs no disk; reading it whole would cost 1 GB.
TEST(ReadRegularFile, AHugeFileIsRefusedBeforeItIsRead)
{
    TempDir dir;
    const std::string path = dir.File("huge");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1LL << 30), 0);
    ::close(fd);
    const long before = PeakKilobytes();
    std::string text, error;
    EXPECT_FALSE(ReadRegularFile(path, 16 << 20, text, error));
    EXPECT_NE(error.find("larger than 16777216 bytes"), std::string::npos) << error;
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024) << "a refused file was read into memory";
}

} // namespace
} // namespace zyntra
