/*
 * Gives tests a private directory and whole-file helpers: the constructor creates a uniquely named
 * directory, and the destructor removes it recursively, ignoring errors. ReadFileBytes and
 * WriteFileBytes move files as raw binary bytes, so line endings such as "\r\n" survive exactly.
 */
#pragma once
// A fresh directory under the system's temporary folder, removed with its
// contents at the end of the test.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <stdlib.h>

namespace zyntra::test {

class TempDir
{
  public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zyntra-app-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, hence data(); if it fails, path_ stays empty.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        // Owner rights are added back first, so contents a test made unreadable can still be
        // removed; errors land in ec, so the destructor never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace zyntra::test
