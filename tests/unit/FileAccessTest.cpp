// Reading and replacing production files: what is refused, what a rewrite
// keeps of the file it replaces, and what it flushes before saying it is done.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "production/CompensationFile.h"
#include "production/FileAccess.h"
#include "production/SerialNumbers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FlushHook.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// While it lives, every fsync of the process is written down: the path of
// the descriptor at that moment.
class FlushRecorder {
public:
    FlushRecorder()
    {
        m_hook = [this](int fd) {
            char target[PATH_MAX];
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = readlink(link.c_str(), target, sizeof target);
            flushed.push_back(n > 0 ? std::string(target, static_cast<size_t>(n)) : "?");
            return 0;
        };
        g_onFlush = &m_hook;
    }
    ~FlushRecorder() { g_onFlush = nullptr; }
    FlushRecorder(const FlushRecorder&) = delete;
    FlushRecorder& operator=(const FlushRecorder&) = delete;

    std::vector<std::string> flushed;

private:
    std::function<int(int)> m_hook;
};

const uint32_t kPair[2] = {1200, 1201};
const char kCompFile[] =
    "KRV21A_COMP_FILE\r\nMODE,0\r\n#GENERAL\r\nSN1,HZRAD1,TOFF1,SN2,HZRAD2,TOFF2\r\n1200,412.9,-3,1201,300.5,4\r\n"
    "#SET TO ZERO\r\nOFF1,OFF2\r\n0.5\t,-0.2\r\n#0, LINEAR\r\nA1,B1,A2,B2\r\n1,0,1,0\r\n#1, LUT\r\nX\r\n#EOLUT\r\n";
const char kSnFile[] = "KRV21A_SN_FILE\r\n1200;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment\r\n";

// One kind of production file and the way the program rewrites it.
struct FileKind {
    const char* name;
    std::string content;
    // The rewrite as the program does it, from reading the file to replacing it.
    std::function<eReplaceEnd(const std::string& path, std::string& error)> rewrite;
    std::string rewritten;   // the content after a rewrite of `content`
    bool inPlace;            // changed where it stands; else replaced through a new file and a rename
};

std::vector<FileKind> Kinds()
{
    auto setToZero = [](const std::string& path, std::string& error) {
        const sTextFile file = ReadTextFile(path);
        const sZeroSave save = RewriteZeroOffsets(file.text, kCompFileKey21A, kPair, 0.53, -0.21);
        if (save.end != eZeroSaveEnd::Rewritten) {
            error = "no rewrite";
            return eReplaceEnd::Unchanged;
        }
        return ReplaceFileContent(path, save.content, error);
    };
    auto zapRecord = [](const std::string& path, std::string& error) {
        return AddSnRecords(path, {"1201;x"}, error);
    };
    std::string comp = kCompFile;
    const std::string compAfter = comp.replace(comp.find("0.5\t,-0.2"), 9, "0.530000\t,-0.210000");
    return {
        {"compensation file", kCompFile, setToZero, compAfter, false},
        {"serial-number file", kSnFile, zapRecord, std::string(kSnFile) + "1201;x\r\n", true},
    };
}

mode_t Mode(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class FileAccessTest : public TempFolderTest {};

// Reads both files as the program does, for a load, a proposal and the check
// before zapping, with 64 MiB of address space beyond what the process holds;
// exits 0 when all of them got what the files hold.
// (Unused where AddressSanitizer reserves the address space.)
[[noreturn, maybe_unused]] void ReadWithLittleAddressSpace(const std::string& compPath, const std::string& snPath)
{
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit{held + (rlim_t{64} << 20), held + (rlim_t{64} << 20)};
    setrlimit(RLIMIT_AS, &limit);

    const sCompensationData data = ParseCompensationFile(ReadTextFile(compPath).text, kCompFileKey21A, kPair);
    std::string bytes;
    bool lockedOut = false;
    const bool read = ReadUnderLock(snPath, kProductionFileMaxBytes, 0, nullptr, bytes, lockedOut).empty();
    const bool both[2] = {true, true};
    const sSnProposal proposal = ProposeSerials(SnProposalLines(bytes), false, both);
    std::string().swap(bytes);
    const bool writable = CheckSnFileWritable(snPath, false).empty();
    const bool whole = data.end == eCompLoadEnd::Complete && data.lut.empty() && read
                       && proposal.result == eSnProposal::Proposed && writable;
    std::exit(whole ? 0 : 1);
}

} // namespace

TEST_F(FileAccessTest, OnlyRegularFilesWithinTheBoundAreReadAndNothingWaits)
{
    WriteAll(dir / "ten.txt", "0123456789");
    WriteAll(dir / "eleven.txt", "0123456789A");
    fs::create_directory(dir / "folder");
    MakeFifo(dir / "pipe.txt");
    MakeLinkToDevZero(dir / "zero.txt");
    fs::create_symlink(dir / "ten.txt", dir / "link.txt");
    struct Case {
        const char* name;
        std::string error;   // "" when read
    };
    const Case cases[] = {
        {"ten.txt", ""},
        {"link.txt", ""},
        {"eleven.txt", "Too large for a production file (over 10 bytes): " + (dir / "eleven.txt").string()},
        {"folder", "Not a file: " + (dir / "folder").string()},
        {"pipe.txt", "Not a file: " + (dir / "pipe.txt").string()},
        {"zero.txt", "Not a file: " + (dir / "zero.txt").string()},
        {"missing.txt", "Cannot read " + (dir / "missing.txt").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "left over";
        EXPECT_EQ(ReadRegularFile((dir / c.name).string(), 10, bytes), c.error);
        EXPECT_EQ(bytes, c.error.empty() ? "0123456789" : "");
    }

    // The bound the program uses, on a file that takes no room.
    MakeOversizeFile(dir / "huge.txt", kCompFile, kProductionFileMaxBytes);
    std::string bytes;
    EXPECT_EQ(ReadRegularFile((dir / "huge.txt").string(), kProductionFileMaxBytes, bytes).rfind("Too large", 0), 0u);
    EXPECT_FALSE(ReadTextFile((dir / "huge.txt").string()).opened);
    bool lockedOut = false;
    EXPECT_EQ(ReadUnderLock((dir / "huge.txt").string(), kProductionFileMaxBytes, 0, nullptr, bytes, lockedOut)
                  .rfind("Too large", 0),
              0u);

    // A file that cannot be read is reported, not thrown.
    WriteAll(dir / "secret.txt", kSnFile);
    fs::permissions(dir / "secret.txt", fs::perms::owner_write);
    fs::permissions(dir, fs::perms::all);
    UnprivilegedFileUser user;
    const sTextFile secret = ReadTextFile((dir / "secret.txt").string());
    EXPECT_FALSE(secret.opened);
    EXPECT_EQ(secret.error, "Cannot read " + (dir / "secret.txt").string() + ": Permission denied");
}

// A file of ten million line ends and a few lines that matter: its lines cost
// their bytes, not an object each. The address space left is far below what
// one string per line would take.
TEST_F(FileAccessTest, LinesCostNoMoreThanTheirBytes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves address space beyond any limit";
#else
    const std::string breaks(10'000'000, '\n');
    std::string comp = kCompFile;
    comp.insert(comp.find("#GENERAL"), breaks);
    WriteAll(dir / "comp.txt", comp);
    WriteAll(dir / "sn.txt", std::string(kSnFile) + breaks + "1300;x\r\n" + breaks);
    const std::string compPath = (dir / "comp.txt").string();
    const std::string snPath = (dir / "sn.txt").string();

    EXPECT_EXIT(ReadWithLittleAddressSpace(compPath, snPath), testing::ExitedWithCode(0), "");
#endif
}

TEST_F(FileAccessTest, ALinkStaysALinkAndTheFileItNamesTakesTheRewrite)
{
    for (const FileKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const fs::path lab = dir / "lab";
        const fs::path here = dir / "here";
        fs::remove_all(lab);
        fs::remove_all(here);
        fs::create_directory(lab);
        fs::create_directory(here);
        WriteAll(lab / "shared.txt", kind.content);
        fs::create_symlink(fs::path("..") / "lab" / "shared.txt", here / "file.txt");

        std::string error;
        ASSERT_EQ(kind.rewrite((here / "file.txt").string(), error), eReplaceEnd::Replaced) << error;
        EXPECT_TRUE(fs::is_symlink(here / "file.txt"));
        EXPECT_EQ(fs::read_symlink(here / "file.txt"), fs::path("..") / "lab" / "shared.txt");
        EXPECT_EQ(ReadAll(lab / "shared.txt"), kind.rewritten);
        EXPECT_EQ(std::distance(fs::directory_iterator(lab), {}), 1) << "no temporary file left";
        EXPECT_EQ(std::distance(fs::directory_iterator(here), {}), 1);
    }
}

TEST_F(FileAccessTest, AFileTheUserMayNotWriteIsRefusedAndKept)
{
    // The folder takes new files: only the file's own mode says no.
    fs::permissions(dir, fs::perms::all);
    for (const FileKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const fs::path file = dir / "file.txt";
        fs::remove(file);
        WriteAll(file, kind.content);
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

        std::string error, problem;
        eReplaceEnd end = eReplaceEnd::Replaced;
        {
            UnprivilegedFileUser user;
            problem = CheckWritableInPlace(file.string());
            end = kind.rewrite(file.string(), error);
        }
        const std::string refusal = "Cannot write " + file.string() + ": Permission denied";
        EXPECT_EQ(problem, refusal);
        EXPECT_EQ(end, eReplaceEnd::Unchanged);
        EXPECT_EQ(error, refusal);
        EXPECT_EQ(ReadAll(file), kind.content);
        EXPECT_EQ(Mode(file), 0444u);
        EXPECT_EQ(Entries(), 1u);
    }
}

TEST_F(FileAccessTest, TheNewFileKeepsModeOwnerAndGroup)
{
    struct Owner {
        uid_t uid;
        gid_t gid;
    };
    std::vector<Owner> owners = {{geteuid(), getegid()}};
    // Only a privileged process can give a file to someone else, and so keep it theirs.
    if (geteuid() == 0)
        owners.push_back({UnprivilegedFileUser::kId, UnprivilegedFileUser::kId});
    for (const FileKind& kind : Kinds()) {
        for (const Owner& owner : owners) {
            for (mode_t mode : {0640u, 0604u, 02664u}) {
                SCOPED_TRACE(std::string(kind.name) + " owner " + std::to_string(owner.uid) + " mode "
                             + std::to_string(mode));
                const fs::path file = dir / "file.txt";
                fs::remove(file);
                WriteAll(file, kind.content);
                ASSERT_EQ(chown(file.c_str(), owner.uid, owner.gid), 0);
                ASSERT_EQ(chmod(file.c_str(), mode), 0);

                std::string error;
                ASSERT_EQ(kind.rewrite(file.string(), error), eReplaceEnd::Replaced) << error;
                struct stat info {};
                ASSERT_EQ(stat(file.c_str(), &info), 0);
                EXPECT_EQ(info.st_uid, owner.uid);
                EXPECT_EQ(info.st_gid, owner.gid);
                EXPECT_EQ(info.st_mode & 07777, mode);
                EXPECT_EQ(ReadAll(file), kind.rewritten);
            }
        }
    }
}

TEST_F(FileAccessTest, TheFileAndThenItsFolderAreFlushedBeforeSuccess)
{
    for (const FileKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const fs::path file = fs::canonical(dir) / "file.txt";
        WriteAll(file, kind.content);
        std::string error;
        eReplaceEnd end = eReplaceEnd::Unchanged;
        std::vector<std::string> flushed;
        {
            FlushRecorder recorder;
            end = kind.rewrite(file.string(), error);
            flushed = recorder.flushed;
        }
        ASSERT_EQ(end, eReplaceEnd::Replaced) << error;
        if (kind.inPlace) {
            // Each step of the change is on the disk before the next one starts.
            ASSERT_GE(flushed.size(), 2u);
            for (const std::string& path : flushed)
                EXPECT_EQ(path, file.string());
            continue;
        }
        ASSERT_EQ(flushed.size(), 2u);
        EXPECT_EQ(flushed[0].rfind(file.string() + ".", 0), 0u) << "the new file, before its rename: " << flushed[0];
        EXPECT_EQ(flushed[1], fs::canonical(dir).string()) << "then the folder that holds the rename";
    }
}

TEST_F(FileAccessTest, AFolderThatCannotBeFlushedIsNoSuccess)
{
    const fs::path file = dir / "file.txt";
    WriteAll(file, "old\r\n");
    // A folder cannot be flushed, as on a failing disk.
    std::function<int(int)> folderFails = [](int fd) {
        struct stat info {};
        return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? EIO : 0;
    };
    g_onFlush = &folderFails;
    std::string error;
    const eReplaceEnd end = ReplaceFileContent(file.string(), "new\r\n", error);
    g_onFlush = nullptr;
    EXPECT_EQ(end, eReplaceEnd::NotFlushed);
    EXPECT_EQ(error, "The new content is in place, but the folder could not be flushed to disk for "
                         + file.string() + ": Input/output error");
    EXPECT_EQ(ReadAll(file), "new\r\n");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileAccessTest, InPlaceCheckNamesWhatStandsInTheWay)
{
    WriteAll(dir / "file.txt", kSnFile);
    fs::create_directory(dir / "folder");
    MakeLinkToDevZero(dir / "zero.txt");
    struct Case {
        const char* name;
        std::string problem;
    };
    const Case cases[] = {
        {"file.txt", ""},
        {"missing.txt", "Cannot find " + (dir / "missing.txt").string() + ": No such file or directory"},
        {"folder", "Not a file: " + (dir / "folder").string()},
        {"zero.txt", "Not a file: " + (dir / "zero.txt").string()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckWritableInPlace((dir / c.name).string()), c.problem) << c.name;
    EXPECT_EQ(Entries(), 3u) << "the check leaves nothing behind";

    // A folder that takes no new file does not stand in the way of a change in place.
    fs::permissions(dir / "file.txt", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec
                                          & ~fs::perms::others_exec);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                             | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    UnprivilegedFileUser user;
    ASSERT_TRUE(UnprivilegedFileUser::BoundBy(dir));
    EXPECT_EQ(CheckWritableInPlace((dir / "file.txt").string()), "");
}

// Root writes through any mode bits, but a file no one may write was left so on
// purpose: it is refused for every user, root included.
TEST_F(FileAccessTest, AFileNoOneMayWriteIsRefusedEvenWhereTheProcessCould)
{
    for (const FileKind& kind : Kinds()) {
        for (mode_t mode : {0444u, 0400u, 0000u}) {
            SCOPED_TRACE(std::string(kind.name) + " mode " + std::to_string(mode));
            const fs::path file = dir / "file.txt";
            fs::remove(file);
            WriteAll(file, kind.content);
            if (mode != 0000u || geteuid() == 0) {
                ASSERT_EQ(chmod(file.c_str(), mode), 0);
            } else {
                continue;   // this user could not read the file to rewrite it
            }

            std::string error;
            EXPECT_EQ(kind.rewrite(file.string(), error), eReplaceEnd::Unchanged);
            if (geteuid() == 0) {
                EXPECT_EQ(error, "Read-only for everyone: " + file.string());
                EXPECT_EQ(CheckWritableInPlace(file.string()), error);
            } else {
                EXPECT_EQ(error, "Cannot write " + file.string() + ": Permission denied");
            }
            EXPECT_EQ(ReadAll(file), kind.content);
            EXPECT_EQ(Mode(file), mode);
            EXPECT_EQ(Entries(), 1u);
        }
    }
}

// The lab's access list and other extended attributes stay on the file: with
// them lost, a named user could no longer write it and the owning group could.
// An access list the new file would take from its folder's default, where
// the old file had none, does not come with the rewrite either.
TEST_F(FileAccessTest, ExtendedAttributesAndAccessListsStayWithTheFile)
{
    // Named user nobody may read and write; the mask lets them; the owning group reads.
    const std::string acl = AccessList({{kUserObj, 6, kNoId}, {kNamedUser, 6, UnprivilegedFileUser::kId},
                                        {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOther, 4, kNoId}});
    const std::string folderDefault =
        AccessList({{kUserObj, 6, kNoId}, {kNamedUser, 7, UnprivilegedFileUser::kId}, {kGroupObj, 4, kNoId},
                    {kMask, 7, kNoId}, {kOther, 0, kNoId}});
    for (const FileKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const fs::path file = dir / "file.txt";
        fs::remove(file);
        removexattr(dir.c_str(), "system.posix_acl_default");
        WriteAll(file, kind.content);
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        if (setxattr(file.c_str(), "user.lab.batch", "B-17", 4, 0) != 0 && errno == ENOTSUP)
            GTEST_SKIP() << "this file system keeps no extended attributes";
        ASSERT_EQ(setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0) << strerror(errno);
        const std::optional<std::string> aclBefore = Attribute(file, "system.posix_acl_access");
        const mode_t modeBefore = Mode(file);
        ASSERT_TRUE(aclBefore);

        std::string error;
        ASSERT_EQ(kind.rewrite(file.string(), error), eReplaceEnd::Replaced) << error;
        EXPECT_EQ(ReadAll(file), kind.rewritten);
        EXPECT_EQ(Attribute(file, "user.lab.batch"), std::optional<std::string>("B-17"));
        EXPECT_EQ(Attribute(file, "system.posix_acl_access"), aclBefore);
        EXPECT_EQ(Mode(file), modeBefore) << "the group bits are the access list's mask";

        // A file without an access list in a folder that now gives one to new files.
        fs::remove(file);
        WriteAll(file, kind.content);
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        ASSERT_EQ(setxattr(dir.c_str(), "system.posix_acl_default", folderDefault.data(), folderDefault.size(), 0), 0)
            << strerror(errno);
        ASSERT_EQ(kind.rewrite(file.string(), error), eReplaceEnd::Replaced) << error;
        EXPECT_EQ(Attribute(file, "system.posix_acl_access"), std::nullopt);
        EXPECT_EQ(Mode(file), 0640u);
        EXPECT_EQ(Entries(), 1u);
    }
    removexattr(dir.c_str(), "system.posix_acl_default");
}

// A station that may write the lab's file, through its access list or as a
// member of its group, but does not own it: the change is stored, and the
// file stays the lab's: the same file, with its owner, group, mode and access
// list, and nothing left beside it. A new file could not be given the lab's
// owner, so the file is written in place; it takes the room the new content
// needs first, and a disk without that room leaves it as it was.
TEST_F(FileAccessTest, AStationThatDoesNotOwnTheFileWritesItAndLeavesItTheLabs)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give the file to another user and then write it as a third";
    constexpr uid_t kLabOwner = 1;   // daemon
    constexpr gid_t kLabGroup = 1;
    constexpr gid_t kStationGroup = UnprivilegedFileUser::kId;   // nogroup
    const std::string acl = AccessList({{kUserObj, 6, kNoId}, {kNamedUser, 6, UnprivilegedFileUser::kId},
                                        {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOther, 4, kNoId}});
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool accessList;
        gid_t folderGroup;
        mode_t folderMode;
    };
    const Case cases[] = {
        {"the station in the file's access list", kLabOwner, kLabGroup, 0644, true, 0, 0777},
        {"the station in the group of the file and of the lab's shared folder", 0, kStationGroup, 0664, false,
         kStationGroup, 02775},
    };
    for (const FileKind& kind : Kinds()) {
        for (const Case& c : cases) {
            for (bool room : {false, true}) {
                SCOPED_TRACE(std::string(kind.name) + ", " + c.name + (room ? "" : ", no room on the disk"));
                const fs::path file = dir / "file.txt";
                fs::remove(file);
                WriteAll(file, kind.content);
                ASSERT_EQ(chown(file.c_str(), c.owner, c.group), 0);
                ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
                if (c.accessList && setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0
                    && errno == ENOTSUP)
                    GTEST_SKIP() << "this file system keeps no access lists";
                ASSERT_EQ(chown(dir.c_str(), 0, c.folderGroup), 0);
                ASSERT_EQ(chmod(dir.c_str(), c.folderMode), 0);
                struct stat was {};
                ASSERT_EQ(stat(file.c_str(), &was), 0);
                const std::optional<std::string> aclWas = Attribute(file, "system.posix_acl_access");
                ASSERT_EQ(aclWas.has_value(), c.accessList);

                // A file-size limit stands for a disk without the room the new content needs.
                rlimit saved{};
                ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
                const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
                if (!room) {
                    rlimit small = saved;
                    small.rlim_cur = kind.content.size() + 4;
                    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
                }
                std::string error;
                eReplaceEnd end = eReplaceEnd::Unchanged;
                {
                    UnprivilegedFileUser station;
                    end = kind.rewrite(file.string(), error);
                }
                setrlimit(RLIMIT_FSIZE, &saved);
                std::signal(SIGXFSZ, oldHandler);

                if (room) {
                    EXPECT_EQ(end, eReplaceEnd::Replaced) << error;
                    EXPECT_EQ(ReadAll(file), kind.rewritten);
                } else {
                    EXPECT_EQ(end, eReplaceEnd::Unchanged);
                    EXPECT_EQ(error, "Cannot write " + file.string() + ": File too large");
                    EXPECT_EQ(ReadAll(file), kind.content);
                }
                struct stat is {};
                ASSERT_EQ(stat(file.c_str(), &is), 0);
                EXPECT_EQ(is.st_ino, was.st_ino) << "the same file, not a new one in its place";
                EXPECT_EQ(is.st_uid, was.st_uid);
                EXPECT_EQ(is.st_gid, was.st_gid);
                EXPECT_EQ(is.st_mode, was.st_mode);
                EXPECT_EQ(Attribute(file, "system.posix_acl_access"), aclWas);
                EXPECT_EQ(Entries(), 1u) << "nothing is left beside the file";
            }
        }
    }
}

// A rename gives one name a new file and leaves the other names with the old
// content; a change in place shows under every name, a backup made with hard
// links among them. Whether the names are meant to share the change is not
// the program's to guess: a file with more than one name is refused and left
// as it is.
TEST_F(FileAccessTest, AFileWithOtherNamesIsRefusedAndKept)
{
    for (const FileKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const fs::path file = dir / "file.txt";
        const fs::path other = dir / "other-name.txt";
        fs::remove(file);
        fs::remove(other);
        WriteAll(file, kind.content);
        fs::create_hard_link(file, other);

        std::string error;
        EXPECT_EQ(kind.rewrite(file.string(), error), eReplaceEnd::Unchanged);
        EXPECT_EQ(error, "The file has 2 names (hard links), and whether the others are meant to change with it "
                         "cannot be told: " + file.string());
        EXPECT_EQ(CheckWritableInPlace(file.string()), error);
        EXPECT_EQ(ReadAll(file), kind.content);
        EXPECT_EQ(ReadAll(other), kind.content);
        EXPECT_EQ(fs::hard_link_count(file), 2u);
        EXPECT_EQ(Entries(), 2u);
    }
}
