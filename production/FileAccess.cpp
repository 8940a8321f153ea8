#include "production/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Closes now and says whether the close reported an error.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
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

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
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

// Opens the target for writing without changing a byte of it: the system then
// decides whether this user may write it (mode bits, access lists, read-only
// mounts), and the opened file tells its kind, mode and owner.
bool ProbeTarget(const std::string& target, const std::string& path, struct stat& info, std::string& error)
{
    cDescriptor fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        error = errno == EISDIR ? NotAFile(path) : SystemError("Cannot write", path, errno);
        return false;
    }
    if (::fstat(fd.Get(), &info) != 0) {
        error = SystemError("Cannot write", path, errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = NotAFile(path);
        return false;
    }
    return true;
}

int MakeTemporaryBeside(const std::string& target, std::string& temp)
{
    temp = target + ".XXXXXX";
    return ::mkostemp(temp.data(), O_CLOEXEC);
}

// Owner and group as the old file had them, where this process may give them:
// anyone may keep their own file's group if they belong to it; only a
// privileged process may give a file to another user.
bool KeepOwner(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        return true;
    if (errno != EPERM)
        return false;
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0)
        return true;
    return errno == EPERM;
}

} // namespace

std::string ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    cDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return SystemError("Cannot read", path, errno);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return SystemError("Cannot read", path, errno);
    if (!S_ISREG(info.st_mode))
        return NotAFile(path);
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
        const ssize_t n = ::read(fd.Get(), &bytes[done], bytes.size() - done);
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

std::string CheckReplaceable(const std::string& path)
{
    std::string target, error;
    struct stat info {};
    if (!ResolveTarget(path, target, error) || !ProbeTarget(target, path, info, error))
        return error;
    std::string temp;
    cDescriptor fd(MakeTemporaryBeside(target, temp));
    if (fd.Get() < 0)
        return SystemError("Cannot create a temporary file beside", path, errno);
    ::unlink(temp.c_str());
    return std::string();
}

eReplaceEnd ReplaceFileContent(const std::string& path, const std::string& content, std::string& error)
{
    std::string target;
    struct stat old {};
    if (!ResolveTarget(path, target, error) || !ProbeTarget(target, path, old, error))
        return eReplaceEnd::Unchanged;

    std::string temp;
    cDescriptor fd(MakeTemporaryBeside(target, temp));
    if (fd.Get() < 0) {
        error = SystemError("Cannot create a temporary file beside", path, errno);
        return eReplaceEnd::Unchanged;
    }
    auto fail = [&](const char* what) {
        error = SystemError(what, path, errno);
        ::unlink(temp.c_str());
        return eReplaceEnd::Unchanged;
    };
    if (!WriteAll(fd.Get(), content))
        return fail("Cannot write the new content of");
    // Owner first: a change of owner may clear the set-id bits the mode restores.
    if (!KeepOwner(fd.Get(), old))
        return fail("Cannot keep the owner of");
    // Without the old mode the file would be the temporary file's private one.
    if (::fchmod(fd.Get(), old.st_mode & 07777) != 0)
        return fail("Cannot keep the permissions of");
    if (::fsync(fd.Get()) != 0)
        return fail("Cannot write the new content of");
    if (!fd.Close())
        return fail("Cannot write the new content of");
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail("Cannot replace");

    // The rename lives in the folder: until the folder is on the disk, a power
    // cut may bring the old file back. A file system that cannot flush a
    // folder (EINVAL) keeps the rename as it does.
    cDescriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0 || (::fsync(folder.Get()) != 0 && errno != EINVAL)) {
        error = SystemError("The new content is in place, but the folder could not be flushed to disk for",
                            path, errno);
        return eReplaceEnd::NotFlushed;
    }
    return eReplaceEnd::Replaced;
}
