#include "app/core/atomic_file.h"

#include "no_dac_override.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zyntra {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

int EntriesIn(const fs::path& dir)
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++n;
    return n;
}

TEST(AtomicSave, WritesTheBytesAsGiven)
{
    TempDir dir;
    const std::string bytes = std::string("0\t-12\r\n1\t") + '\0' + "\xff\r\n";
    SaveFileAtomically(dir.File("run.dat"), bytes);
    EXPECT_EQ(ReadFileBytes(dir.File("run.dat")), bytes);
    EXPECT_EQ(EntriesIn(dir.Path()), 1); // no temporary left behind

    SaveFileAtomically(dir.File("empty.dat"), "");
    EXPECT_TRUE(fs::exists(dir.File("empty.dat")));
    EXPECT_EQ(fs::file_size(dir.File("empty.dat")), 0u);
}

TEST(AtomicSave, ReplacesAnEarlierFileWholeAndKeepsItsPermissions)
{
    TempDir dir;
    const std::string path = dir.File("run.dat");
    WriteFileBytes(path, std::string(1000, 'x'));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    SaveFileAtomically(path, "short\r\n");
    EXPECT_EQ(ReadFileBytes(path), "short\r\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

TEST(AtomicSave, FollowsASymbolicLink)
{
    TempDir dir;
    WriteFileBytes(dir.File("real.dat"), "old");
    fs::create_symlink(dir.File("real.dat"), dir.File("link.dat"));
    SaveFileAtomically(dir.File("link.dat"), "new");
    EXPECT_TRUE(fs::is_symlink(dir.File("link.dat")));
    EXPECT_EQ(ReadFileBytes(dir.File("real.dat")), "new");
}

TEST(AtomicSave, AFailedSaveLeavesTheEarlierFileAndNamesFileAndCause)
{
    TempDir dir;
    const std::string path = dir.File("run.dat");
    WriteFileBytes(path, "earlier\r\n");
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        test::NoDacOverride asUser;
        try {
            SaveFileAtomically(path, "later\r\n");
            FAIL() << "saved into a directory that is not writable";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + path + ": Permission denied");
        }
    }
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_EQ(ReadFileBytes(path), "earlier\r\n");
    EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

TEST(AtomicSave, RefusesADirectoryAndAMissingFolder)
{
    TempDir dir;
    fs::create_directory(dir.File("sub"));
    EXPECT_THROW(SaveFileAtomically(dir.File("sub"), "x"), EFCreateError);
    try {
        SaveFileAtomically(dir.File("missing/run.dat"), "x");
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file " + dir.File("missing/run.dat") + ": No such file or directory");
    }
}

} // namespace
} // namespace zyntra
