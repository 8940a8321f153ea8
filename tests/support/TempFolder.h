// Temporary folders for tests that work on files, the things a technician may
// choose in place of a file, and an unprivileged file user for the cases about
// rights.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// A POSIX access list as the system stores it in the extended attribute
// "system.posix_acl_access": a version word, then (tag, permissions, id)
// entries sorted by tag and id.
inline std::string AccessList(const std::vector<std::array<uint32_t, 3>>& entries)
{
    auto put = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string blob;
    put(blob, 2, 4);
    for (const auto& [tag, perm, id] : entries) {
        put(blob, tag, 2);
        put(blob, perm, 2);
        put(blob, id, 4);
    }
    return blob;
}

constexpr uint32_t kUserObj = 0x01, kNamedUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr uint32_t kNoId = 0xFFFFFFFF;

// The value of a file's extended attribute, or nothing where it has none.
inline std::optional<std::string> Attribute(const std::filesystem::path& path, const char* name)
{
    std::string value(4096, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0)
        return std::nullopt;
    value.resize(static_cast<size_t>(n));
    return value;
}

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

// While it lives, the file or folder carries the append-only attribute
// (chattr +a): a folder takes new names but loses none, and a file takes
// bytes only at its end. Only root may set it, and only where the file
// system keeps such attributes; Held() tells whether it was set.
class AppendOnly {
public:
    explicit AppendOnly(const std::filesystem::path& path) : m_path(path) { m_held = Set(true); }
    ~AppendOnly()
    {
        if (m_held)
            Set(false);
    }
    AppendOnly(const AppendOnly&) = delete;
    AppendOnly& operator=(const AppendOnly&) = delete;

    bool Held() const { return m_held; }

private:
    bool Set(bool on)
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::filesystem::path m_path;
    bool m_held = false;
};
