// Temporary folders for tests that work on files, the things a technician may
// choose in place of a file, and an unprivileged file user for the cases about
// rights.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/FileBytes.h"

// A fresh temporary folder per test, removed with all it holds when the test
// ends, whatever rights the test left on it.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korva-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir, ignored);
    }
    size_t Entries() const
    {
        return static_cast<size_t>(
            std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
    }

    std::filesystem::path dir;
};

// While it lives, the files this thread opens are checked against the rights
// of user and group nobody (65534). Only a process running as root changes
// anything: root writes through any mode bits, so a case about rights would
// say nothing, and the file-system ids of this thread bind it to them.
class UnprivilegedFileUser {
public:
    static constexpr unsigned kId = 65534;

    UnprivilegedFileUser()
    {
        if (geteuid() == 0) {
            setfsgid(kId);
            setfsuid(kId);
        }
    }
    ~UnprivilegedFileUser()
    {
        if (geteuid() == 0) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    UnprivilegedFileUser(const UnprivilegedFileUser&) = delete;
    UnprivilegedFileUser& operator=(const UnprivilegedFileUser&) = delete;

    // Whether mode bits bind this thread now: a read-only folder refuses it a
    // new file. False where the process writes through them anyway.
    static bool BoundBy(const std::filesystem::path& readOnlyFolder)
    {
        const std::filesystem::path probe = readOnlyFolder / "korva-probe";
        std::FILE* file = std::fopen(probe.c_str(), "ab");
        if (!file)
            return true;
        std::fclose(file);
        std::remove(probe.c_str());
        return false;
    }
};

// Things that stand where a file is expected and must not be read as one.
inline void MakeFifo(const std::filesystem::path& path)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

inline void MakeLinkToDevZero(const std::filesystem::path& path)
{
    std::filesystem::create_symlink("/dev/zero", path);
}

// `head` followed by a hole up to one byte past `size`: as large as that on
// every read, yet it takes no room on the disk.
inline void MakeOversizeFile(const std::filesystem::path& path, const std::string& head, size_t size)
{
    WriteAll(path, head);
    std::filesystem::resize_file(path, size + 1);
}
