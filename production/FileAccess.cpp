#include "production/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string SystemError(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + ": " + std::strerror(error);
}

std::string NotAFile(const std::string& path)
{
    return "Not a file: " + path;
}

// Closes the descriptor it holds when it goes, keeping errno as it was.
class cDescriptor {
public:
    explicit cDescriptor(int fd) : m_fd(fd) {}
    ~cDescriptor()
    {
        if (m_fd >= 0) {
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
    }
    cDescriptor(const cDescriptor&) = delete;
    cDescriptor& operator=(const cDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Hands the descriptor over; this one closes nothing any more.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAllAt(int fd, const std::string& bytes, off_t offset)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file the path names once every symbolic link is followed. It is the one
// replaced, and its temporary file goes beside it, in its own folder.
bool ResolveTarget(const std::string& path, std::string& target, std::string& error)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        error = SystemError("Cannot find", path, errno);
        return false;
    }
    target = resolved;
    std::free(resolved);
    return true;
}

// Why a file this process could open for writing is still not rewritten.
std::string RefusedRewrite(const struct stat& info, const std::string& path)
{
    if (!S_ISREG(info.st_mode))
        return NotAFile(path);
    // Root writes through any mode; a file that no one may write was set so to
    // be left alone, and that holds for root too.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "Read-only for everyone: " + path;
    // Written in place, a change shows under every name; through a new file
    // and a rename, under this one only. Whether the other names are meant to
    // change with it (a second name for the same record) or to keep it as it
    // was (a backup made with hard links) is not for the program to guess.
    if (info.st_nlink > 1)
        return "The file has " + std::to_string(info.st_nlink)
            + " names (hard links), and whether the others are meant to change with it cannot be told: " + path;
    return std::string();
}

// Opens the target for writing (`access`: O_WRONLY, or O_RDWR to read it too)
// without changing a byte of it: the system then decides whether this user
// may write it (mode bits, access lists, read-only mounts), and the opened
// file tells its kind, mode, owner and links. Returns the open descriptor, or
// -1 with `error` saying why not.
int ProbeTarget(const std::string& target, const std::string& path, int access, struct stat& info,
                std::string& error)
{
    cDescriptor fd(::open(target.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        error = errno == EISDIR ? NotAFile(path) : SystemError("Cannot write", path, errno);
        return -1;
    }
    if (::fstat(fd.Get(), &info) != 0) {
        error = SystemError("Cannot write", path, errno);
        return -1;
    }
    error = RefusedRewrite(info, path);
    return error.empty() ? fd.Release() : -1;
}

int MakeTemporaryBeside(const std::string& target, std::string& temp)
{
    temp = target + ".XXXXXX";
    return ::mkostemp(temp.data(), O_CLOEXEC);
}

// Owner and group as the old file had them. Anyone may keep their own file's
// group if they belong to it; only a privileged process may give a file to
// another user. Where this one cannot, the new file would be its own and the
// lab's owner would lose the rights the mode gives only the owner: the file
// is then written in place (ReplaceFileContent). A file system that gives
// every file the same owner (a share mounted for one user) needs no change.
bool KeepOwner(int fd, const struct stat& old)
{
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return false;
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid)
        return true;
    return ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

// The access list of a file, as the system keeps it among the extended attributes.
const char kAccessList[] = "system.posix_acl_access";

// The names of a file's extended attributes (none where the file system keeps
// none); false, with errno, where they cannot be listed.
bool AttributeNames(int fd, std::vector<std::string>& names)
{
    names.clear();
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        std::string list(static_cast<size_t>(size), '\0');
        const ssize_t n = ::flistxattr(fd, list.data(), list.size());
        if (n < 0 && errno == ERANGE)
            continue;   // one was added meanwhile
        if (n < 0)
            return false;
        for (size_t at = 0; at < static_cast<size_t>(n);) {
            const size_t end = std::min(list.find('\0', at), static_cast<size_t>(n));
            if (end > at)
                names.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return true;
    }
}

// False, with errno, where the attribute is not there or cannot be read.
bool AttributeValue(int fd, const std::string& name, std::string& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.assign(static_cast<size_t>(size), '\0');
        const ssize_t n = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (n < 0 && errno == ERANGE)
            continue;   // it grew meanwhile
        if (n < 0)
            return false;
        value.resize(static_cast<size_t>(n));
        return true;
    }
}

// The old file's extended attributes on the new one; above all its access
// list, which says who besides owner and group may read and write it. An
// access list the new file took from its folder, where the old file had
// none, goes again. Returns "" or what could not be kept.
std::string CarryAttributes(int oldFd, int newFd, const std::string& path)
{
    std::vector<std::string> names;
    if (!AttributeNames(oldFd, names))
        return SystemError("Cannot read the extended attributes of", path, errno);
    for (const std::string& name : names) {
        std::string value, present;
        if (!AttributeValue(oldFd, name, value)) {
            if (errno == ENODATA)
                continue;   // removed since it was listed
            return SystemError("Cannot read the extended attribute " + name + " of", path, errno);
        }
        if (AttributeValue(newFd, name, present) && present == value)
            continue;   // given by the system already, as a security label may be
        if (::fsetxattr(newFd, name.c_str(), value.data(), value.size(), 0) != 0)
            return SystemError("Cannot keep the extended attribute " + name + " of", path, errno);
    }
    if (std::find(names.begin(), names.end(), kAccessList) == names.end() && ::fremovexattr(newFd, kAccessList) != 0
        && errno != ENODATA && errno != ENOTSUP)
        return SystemError("Cannot keep the permissions of", path, errno);
    return std::string();
}

// Reads the opened file `info` describes, from its start, up to `maxBytes`.
std::string ReadOpened(int fd, const struct stat& info, const std::string& path, size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    const std::string tooLarge =
        "Too large for a production file (over " + std::to_string(maxBytes) + " bytes): " + path;
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes)
        return tooLarge;

    // The size may have changed since the fstat: read up to one byte past the
    // bound, so a file that grew meanwhile is still refused.
    bytes.resize(static_cast<size_t>(info.st_size) + 1);
    size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > maxBytes) {
                bytes.clear();
                return tooLarge;
            }
            bytes.resize(std::min(maxBytes + 1, done + done / 2 + 4096));
        }
        const ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            bytes.clear();
            return SystemError("Cannot read", path, error);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done > maxBytes) {
        bytes.clear();
        return tooLarge;
    }
    bytes.resize(done);
    return std::string();
}

} // namespace

// The new content's file beside the file it replaces: made like the old one,
// flushed to disk, then renamed over it. Until then, removed when it goes.
class cReplacement {
public:
    cReplacement() = default;
    ~cReplacement()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temp.empty())
            ::unlink(m_temp.c_str());
    }
    cReplacement(const cReplacement&) = delete;
    cReplacement& operator=(const cReplacement&) = delete;

    // Makes the empty new file with the old file's owner, group, mode and
    // extended attributes. Returns "" or what went wrong; Denied() then tells
    // whether the system refused this user to make it so.
    std::string Create(const std::string& target, const std::string& path, int oldFd, const struct stat& old)
    {
        m_target = target;
        m_path = path;
        // Called right after the failed call, with its errno.
        auto failed = [this](const std::string& error) {
            m_denied = errno == EPERM || errno == EACCES;
            return error;
        };
        m_fd = MakeTemporaryBeside(target, m_temp);
        if (m_fd < 0) {
            m_temp.clear();
            return failed(SystemError("Cannot create a temporary file beside", path, errno));
        }
        // Owner first: a change of owner may clear the set-id bits the mode restores.
        if (!KeepOwner(m_fd, old))
            return failed(SystemError("Cannot keep the owner of", path, errno));
        // Without the old mode the file would be the temporary file's private one.
        if (::fchmod(m_fd, old.st_mode & 07777) != 0)
            return failed(SystemError("Cannot keep the permissions of", path, errno));
        const std::string error = CarryAttributes(oldFd, m_fd, path);
        return error.empty() ? error : failed(error);
    }
    bool Denied() const { return m_denied; }

    // Makes `content` the whole of the new file, on the disk. Returns "" or what went wrong.
    std::string Write(const std::string& content)
    {
        if (!WriteAllAt(m_fd, content, 0) || ::ftruncate(m_fd, static_cast<off_t>(content.size())) != 0
            || ::fsync(m_fd) != 0)
            return SystemError("Cannot write the new content of", m_path, errno);
        return std::string();
    }

    // Renames the new file over the old one and flushes the folder that holds the rename.
    eReplaceEnd PutInPlace(std::string& error)
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            error = SystemError("Cannot write the new content of", m_path, errno);
            return eReplaceEnd::Unchanged;
        }
        if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
            error = SystemError("Cannot replace", m_path, errno);
            return eReplaceEnd::Unchanged;
        }
        m_temp.clear();

        // The rename lives in the folder: until the folder is on the disk, a power
        // cut may bring the old file back. A file system that cannot flush a
        // folder (EINVAL) keeps the rename as it does.
        cDescriptor folder(::open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Get() < 0 || (::fsync(folder.Get()) != 0 && errno != EINVAL)) {
            error = SystemError("The new content is in place, but the folder could not be flushed to disk for",
                                m_path, errno);
            return eReplaceEnd::NotFlushed;
        }
        return eReplaceEnd::Replaced;
    }

private:
    int         m_fd = -1;
    std::string m_target;
    std::string m_path;
    std::string m_temp;
    bool        m_denied = false;
};

namespace {

// Opens `target` for reading, if it is a regular file; the open never waits
// (a FIFO without a writer, a device). Returns the descriptor, or -1 with
// `error` saying why not.
int OpenForReading(const std::string& target, const std::string& path, struct stat& info, std::string& error)
{
    cDescriptor fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0) {
        error = SystemError("Cannot read", path, errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error = NotAFile(path);
        return -1;
    }
    return fd.Release();
}

using OpenTarget = std::function<int(const std::string& target, struct stat& info, std::string& error)>;

// Opens the file `path` names with `open` and takes the record lock `type`
// (F_WRLCK to change it, F_RDLCK to read it) on the whole of it, however long
// it grows. While another program holds a lock in the way it tries again
// every few milliseconds for up to `waitMs`, calling `keepWaiting` (where
// given) between tries; when that returns false it gives up. Returns the
// locked descriptor and the file it is open on (`target`), or -1 with
// `error`; `lockedOut` then tells whether another program's lock stood in
// the way.
int OpenLocked(const std::string& path, short type, int waitMs, const std::function<bool()>& keepWaiting,
               const OpenTarget& open, std::string& target, std::string& error, bool& lockedOut)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kRetry = std::chrono::milliseconds(20);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    lockedOut = false;
    auto busy = [&] {
        lockedOut = true;
        error = "In use by another program (still locked after " + std::to_string((waitMs + 999) / 1000)
            + " s): " + path;
        return -1;
    };
    for (;;) {
        if (!ResolveTarget(path, target, error))
            return -1;
        struct stat opened {};
        cDescriptor fd(open(target, opened, error));
        if (fd.Get() < 0)
            return -1;

        struct flock whole {};
        whole.l_type = type;
        whole.l_whence = SEEK_SET;
        while (::fcntl(fd.Get(), F_OFD_SETLK, &whole) != 0) {
            if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
                error = SystemError("Cannot lock", path, errno);
                return -1;
            }
            if (Clock::now() >= deadline)
                return busy();
            if (keepWaiting && !keepWaiting()) {
                lockedOut = true;
                error = "The wait for another program was cancelled: " + path;
                return -1;
            }
            std::this_thread::sleep_for(kRetry);
        }

        // Whoever held the lock may have put a new file in this one's place; the
        // lock is then on a file no name leads to, and the new one is locked
        // afresh. A new open asks the file server, where a cached name might not.
        cDescriptor current(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat named {};
        if (current.Get() < 0 || ::fstat(current.Get(), &named) != 0 || named.st_dev != opened.st_dev
            || named.st_ino != opened.st_ino) {
            if (Clock::now() >= deadline)
                return busy();
            continue;
        }
        return fd.Release();
    }
}

// The content of the file `path` names replaced where it stands, for a file
// whose new content could not be made a new file like the old one.
eReplaceEnd RewriteInPlace(const std::string& path, const std::string& content, std::string& error);

} // namespace

std::string ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    struct stat info {};
    std::string error;
    const cDescriptor fd(OpenForReading(path, path, info, error));
    if (fd.Get() < 0)
        return error;
    return ReadOpened(fd.Get(), info, path, maxBytes, bytes);
}

std::string ReadUnderLock(const std::string& path, size_t maxBytes, int waitMs,
                          const std::function<bool()>& keepWaiting, std::string& bytes, bool& lockedOut)
{
    bytes.clear();
    std::string target, error;
    const OpenTarget open = [&path](const std::string& opened, struct stat& info, std::string& why) {
        return OpenForReading(opened, path, info, why);
    };
    // The lock goes when the descriptor is closed.
    const cDescriptor fd(OpenLocked(path, F_RDLCK, waitMs, keepWaiting, open, target, error, lockedOut));
    if (fd.Get() < 0)
        return error;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return SystemError("Cannot read", path, errno);
    return ReadOpened(fd.Get(), info, path, maxBytes, bytes);
}

std::string CheckWritableInPlace(const std::string& path)
{
    std::string target, error;
    struct stat info {};
    if (!ResolveTarget(path, target, error))
        return error;
    const cDescriptor fd(ProbeTarget(target, path, O_RDWR, info, error));
    return error;
}

eReplaceEnd ReplaceFileContent(const std::string& path, const std::string& content, std::string& error)
{
    std::string target;
    struct stat info {};
    if (!ResolveTarget(path, target, error))
        return eReplaceEnd::Unchanged;
    const cDescriptor old(ProbeTarget(target, path, O_WRONLY, info, error));
    if (old.Get() < 0)
        return eReplaceEnd::Unchanged;
    {
        cReplacement replacement;
        error = replacement.Create(target, path, old.Get(), info);
        if (error.empty())
            error = replacement.Write(content);
        if (error.empty())
            return replacement.PutInPlace(error);
        if (!replacement.Denied())
            return eReplaceEnd::Unchanged;
    }
    // This user may write the file but not make a new one like it (the file
    // is another user's, the folder takes no new file): written where it
    // stands, it stays as the lab set it for everyone.
    return RewriteInPlace(path, content, error);
}

cLockedRewrite::~cLockedRewrite()
{
    Unlock();
}

void cLockedRewrite::Unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);   // the lock goes with the last descriptor of the open file
    m_fd = -1;
}

std::string cLockedRewrite::Lock(const std::string& path, size_t maxBytes, int waitMs,
                                 const std::function<bool()>& keepWaiting)
{
    Unlock();
    m_bytes.clear();
    m_path = path;
    std::string error;
    bool lockedOut = false;
    const OpenTarget open = [&path](const std::string& target, struct stat& info, std::string& why) {
        return ProbeTarget(target, path, O_RDWR, info, why);
    };
    cDescriptor fd(OpenLocked(path, F_WRLCK, waitMs, keepWaiting, open, m_target, error, lockedOut));
    if (fd.Get() < 0)
        return error;
    // As it is now that the lock is held, not as it was when it was opened.
    struct stat locked {};
    if (::fstat(fd.Get(), &locked) != 0)
        return SystemError("Cannot write", path, errno);
    error = RefusedRewrite(locked, path);
    if (error.empty())
        error = ReadOpened(fd.Get(), locked, path, maxBytes, m_bytes);
    if (!error.empty())
        return error;
    m_fd = fd.Release();
    return std::string();
}

// Everything that writes the file takes the lock; a program that does not
// (an editor) may still have changed it, and then offsets into what this one
// holds no longer mean what they meant.
std::string cLockedRewrite::Unchanged()
{
    if (m_fd < 0)
        return "Not locked: " + m_path;
    struct stat info {}, named {};
    if (::fstat(m_fd, &info) != 0)
        return SystemError("Cannot write", m_path, errno);
    // A file put in this one's place (an editor saves by a rename) would take
    // nothing of what is written here: it would all go into a file no name
    // leads to.
    if (::stat(m_target.c_str(), &named) != 0 || named.st_dev != info.st_dev || named.st_ino != info.st_ino
        || info.st_nlink == 0)
        return "Replaced by a program that did not wait for the lock: " + m_path;
    if (static_cast<unsigned long long>(info.st_size) != m_bytes.size())
        return "Changed by a program that did not wait for the lock: " + m_path;
    return std::string();
}

std::string cLockedRewrite::WriteAt(size_t offset, const std::string& bytes)
{
    std::string error = Unchanged();
    if (!error.empty())
        return error;
    if (offset > m_bytes.size())
        return "Cannot write past the end of " + m_path;
    const bool written = WriteAllAt(m_fd, bytes, static_cast<off_t>(offset));
    const int saved = errno;
    // What reached the file is not known after a failure: read it back, so
    // what comes next starts from what is there.
    struct stat info {};
    if (!written) {
        if (::fstat(m_fd, &info) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0
            || !ReadOpened(m_fd, info, m_path, static_cast<size_t>(info.st_size), m_bytes).empty())
            m_bytes.clear();
        return SystemError("Cannot write", m_path, saved);
    }
    if (offset + bytes.size() > m_bytes.size())
        m_bytes.resize(offset + bytes.size());
    m_bytes.replace(offset, bytes.size(), bytes);
    return std::string();
}

std::string cLockedRewrite::CutTo(size_t size)
{
    std::string error = Unchanged();
    if (!error.empty())
        return error;
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
        return SystemError("Cannot write", m_path, errno);
    m_bytes.resize(size);
    return std::string();
}

std::string cLockedRewrite::Flush()
{
    if (m_fd < 0)
        return "Not locked: " + m_path;
    if (::fsync(m_fd) != 0)
        return SystemError("Cannot write", m_path, errno);
    return std::string();
}

namespace {

eReplaceEnd RewriteInPlace(const std::string& path, const std::string& content, std::string& error)
{
    // Another station writing the same file in place holds it for milliseconds.
    constexpr int kWaitMs = 1000;
    cLockedRewrite file;
    error = file.Lock(path, kProductionFileMaxBytes, kWaitMs);
    if (!error.empty())
        return eReplaceEnd::Unchanged;
    const std::string old = file.Bytes();
    // The room first, where the new content is longer: a full disk or a quota
    // stops it there, and the file is cut back as it was.
    if (content.size() > old.size()) {
        error = file.WriteAt(old.size(), content.substr(old.size()));
        if (!error.empty()) {
            if (file.CutTo(old.size()).empty())
                file.Flush();
            return eReplaceEnd::Unchanged;
        }
    }
    // Then over the old bytes from the first that changes on: those before it
    // are never written.
    const size_t common = std::min(old.size(), content.size());
    const size_t first = static_cast<size_t>(
        std::mismatch(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(common), content.begin()).first
        - old.begin());
    if (first < common)
        error = file.WriteAt(first, content.substr(first, common - first));
    if (error.empty() && content.size() < old.size())
        error = file.CutTo(content.size());
    if (error.empty())
        error = file.Flush();
    // Past the room, a failure may leave the new content in part.
    return error.empty() ? eReplaceEnd::Replaced : eReplaceEnd::NotFlushed;
}

const char   kLineEnd[] = "\r\n";
const size_t kLineEndSize = sizeof kLineEnd - 1;

std::string Joined(const std::vector<std::string>& lines)
{
    return LinesToAdd(std::string(), lines);
}

} // namespace

std::string LinesToAdd(const std::string& text, const std::vector<std::string>& lines)
{
    std::string block;
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        block = kLineEnd;   // the last line so far would run on into the first new one
    for (const std::string& line : lines)
        block += line + kLineEnd;
    return block;
}

std::string cLineJournal::AddLines(const std::vector<std::string>& lines)
{
    const size_t end = m_file.Bytes().size();
    const std::string block = LinesToAdd(m_file.Bytes(), lines);
    // Where each line with a first byte starts in the block, the last line first.
    std::vector<size_t> firsts;
    size_t at = block.size();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        at -= line->size() + kLineEndSize;
        if (!line->empty())
            firsts.push_back(at);
    }
    m_start = end + at;
    // Until the lines are on the disk whole, none of them starts as itself:
    // a write cut off after "12" of "1201;..." must not leave a line "12".
    std::string heldBack = block;
    for (size_t first : firsts)
        heldBack[first] = m_heldBack;
    std::string error = m_file.WriteAt(end, heldBack);
    if (error.empty())
        error = m_file.Flush();
    // One byte cannot be cut in two: each line now turns whole at once. The
    // last line first, and on the disk before the others: whatever is cut
    // off, the lines still held back can be deleted without the last line
    // going back to one before it.
    for (size_t i = 0; i < firsts.size() && error.empty(); ++i) {
        error = m_file.WriteAt(end + firsts[i], block.substr(firsts[i], 1));
        if (error.empty() && i == 0 && firsts.size() > 1)
            error = m_file.Flush();
    }
    if (error.empty())
        error = m_file.Flush();
    return error;
}

std::string cLineJournal::Append(const std::vector<std::string>& lines)
{
    m_lines.clear();
    const size_t end = m_file.Bytes().size();
    const std::string error = AddLines(lines);
    if (error.empty()) {
        m_lines = lines;
        return error;
    }
    CutBack(end);
    return error;
}

void cLineJournal::CutBack(size_t end)
{
    // Lines cut off are taken away again, so the file reads as before.
    if (m_file.Bytes().size() >= end && m_file.CutTo(end).empty())
        m_file.Flush();
}

std::string cLineJournal::Resume(const std::vector<std::string>& lines)
{
    m_lines.clear();
    const std::string text = Joined(lines);
    const std::string& held = m_file.Bytes();
    if (held.size() < text.size() || held.compare(held.size() - text.size(), text.size(), text) != 0)
        return "The lines to amend are no longer the last in " + m_file.Path();
    m_start = held.size() - text.size();
    m_lines = lines;
    return std::string();
}

std::string cLineJournal::Amend(const std::vector<std::string>& lines)
{
    if (lines.size() != m_lines.size())
        return "The amended lines do not match the ones added to " + m_file.Path();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() > m_lines[i].size())
            return "An amended line is longer than the one it replaces in " + m_file.Path();
    // Nothing to write; the lines still have to be where they were put.
    if (lines == m_lines)
        return m_file.Unchanged();

    const std::string oldText = Joined(m_lines);
    const std::string newText = Joined(lines);
    const size_t start = m_start;
    const size_t end = m_file.Bytes().size();
    if (end != start + oldText.size() || m_file.Bytes().compare(start, oldText.size(), oldText) != 0)
        return "The lines to amend are no longer the last in " + m_file.Path();

    // 1. The amended lines after the old ones: from now on the file's last
    //    lines are these, whatever happens to the lines before them.
    std::string error = AddLines(lines);
    if (!error.empty()) {
        m_start = start;
        CutBack(end);
        return error;
    }
    // 2. Over the old lines, from their first change on. The amended lines
    //    are no longer, so this stays before the copy of step 1.
    size_t first = 0;
    while (first < newText.size() && newText[first] == oldText[first])
        ++first;
    error = m_file.WriteAt(start + first, newText.substr(first));
    if (error.empty())
        error = m_file.Flush();
    // 3. The rest goes: the copy and what the old lines left over.
    if (error.empty())
        error = m_file.CutTo(start + newText.size());
    if (error.empty())
        error = m_file.Flush();
    m_start = start;
    if (error.empty())
        m_lines = lines;
    return error;
}
