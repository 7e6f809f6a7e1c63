/*
 * Exercises SaveFileAtomically and SaveTargetProblem in a fresh temporary directory per test. The
 * cases cover content written byte for byte, a replaced file keeping its mode, symbolic links
 * followed to their target, and targets refused before anything is written. Each failure is
 * expected as an EFCreateError whose text is "Cannot create file <path>: <cause>". After most
 * saves, EntriesIn counts the directory to show that only the expected names remain beside the
 * target.
 */
#include "app/core/atomic_file.h"
#include "platform/atomic_write.h"

#include "no_dac_override.h"
#include "support/special_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zyntra {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Counts the entries directly in dir, not recursing; the iterator skips "." and "..", and it
// throws std::filesystem::filesystem_error if dir cannot be opened.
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
    // The bytes hold a tab, CR LF, a NUL and 0xff, so a save that stops at NUL or rewrites line
    // ends fails the comparison. The NUL is appended as a char because a NUL inside the literal
    // would end the C string there.
    const std::string bytes = std::string("0\t-12\r\n1\t") + '\0' + "\xff\r\n";
    SaveFileAtomically(dir.File("run.dat"), bytes);
    EXPECT_EQ(ReadFileBytes(dir.File("run.dat")), bytes);
    EXPECT_EQ(EntriesIn(dir.Path()), 1); // no temporary left behind

    // Empty content must still create the file, with size 0.
    SaveFileAtomically(dir.File("empty.dat"), "");
    EXPECT_TRUE(fs::exists(dir.File("empty.dat")));
    EXPECT_EQ(fs::file_size(dir.File("empty.dat")), 0u);
}

TEST(AtomicSave, ReplacesAnEarlierFileWholeAndKeepsItsPermissions)
{
    TempDir dir;
    const std::string path = dir.File("run.dat");
    // The earlier file (1000 bytes) is longer than the new content, so any leftover of it would
    // show as trailing 'x's.
    WriteFileBytes(path, std::string(1000, 'x'));
    // Mode 0640 differs from what a new file usually gets, so the check below shows the mode was
    // carried over.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    SaveFileAtomically(path, "short\r\n");
    EXPECT_EQ(ReadFileBytes(path), "short\r\n");
    // Masking with perms::all keeps only the nine rwx bits for the comparison.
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
    // The link itself must stay a link; only the file it names gets the new bytes.
    EXPECT_TRUE(fs::is_symlink(dir.File("link.dat")));
    EXPECT_EQ(ReadFileBytes(dir.File("real.dat")), "new");
}

TEST(AtomicSave, AFailedSaveLeavesTheEarlierFileAndNamesFileAndCause)
{
    TempDir dir;
    const std::string path = dir.File("run.dat");
    WriteFileBytes(path, "earlier\r\n");
    // Read and exec only: the file can still be read, but no new entry can be made in the
    // directory.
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
    // Write access is restored before reading and before TempDir cleans up, which could not remove
    // entries from a read-only directory otherwise.
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_EQ(ReadFileBytes(path), "earlier\r\n");
    EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

// A rename over a FIFO or a device node would swap the node for a file; as
// root, saving to /dev/null would replace the system's.
TEST(AtomicSave, RefusesWhatIsNotARegularFileAndLeavesItAsItWas)
{
    TempDir dir;
    test::SpecialFiles special(dir.Path());
    ASSERT_GE(special.All().size(), 2u);
    const int entries = EntriesIn(dir.Path());
    for (const test::SpecialFile& f : special.All()) {
        EXPECT_FALSE(SaveTargetProblem(f.Path).empty()) << f.Name;
        try {
            SaveFileAtomically(f.Path, "0\t1\r\n");
            ADD_FAILURE() << f.Name << " was written";
        } catch (const EFCreateError& e) {
            const std::string message = e.what();
            // rfind(..., 0) == 0 is a prefix test, so more detail may follow the fixed words.
            EXPECT_EQ(message.rfind("Cannot create file " + f.Path + ": not a regular file", 0), 0u)
                << message;
        }
        EXPECT_TRUE(f.StillThere()) << f.Name;
    }
    EXPECT_EQ(EntriesIn(dir.Path()), entries) << "no temporary file left beside them";
    // A regular file, a link to one and a new name are fine.
    WriteFileBytes(dir.File("real.dat"), "old");
    fs::create_symlink(dir.File("real.dat"), dir.File("real-link.dat"));
    for (const char* name : {"real.dat", "real-link.dat", "new.dat"})
        EXPECT_EQ(SaveTargetProblem(dir.File(name)), "") << name;
}

TEST(AtomicSave, RefusesADirectoryAndAMissingFolder)
{
    TempDir dir;
    fs::create_directory(dir.File("sub"));
    // A directory as target is refused too.
    EXPECT_THROW(SaveFileAtomically(dir.File("sub"), "x"), EFCreateError);
    try {
        // The parent folder does not exist, so the cause is the system's ENOENT text.
        SaveFileAtomically(dir.File("missing/run.dat"), "x");
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file " + dir.File("missing/run.dat") + ": No such file or directory");
    }
}

} // namespace
} // namespace zyntra
