// Reading and replacing the lab's production files (compensation files and
// serial-number files). Whatever a technician points the program at, it never
// hangs on it or reads it without end: only regular files of a sane size are
// read. A rewrite goes through a temporary file beside the file it replaces,
// so a failure leaves the old file whole, and the new file takes the old one's
// place as it was: behind its symbolic links, with its mode, owner, group and
// extended attributes (access lists among them). A file whose mode lets nobody
// write it, or that has more than one name, is not rewritten at all.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

// The largest production file read. A compensation file with a full table is
// about 10 kB; a serial-number file grows by about 60 bytes per chip burned, so
// 64 MiB is over a million chips. Anything larger is not one of these files.
constexpr size_t kProductionFileMaxBytes = size_t{64} << 20;

// Reads the whole of `path` into `bytes` if it is a regular file (symbolic
// links followed) of at most `maxBytes` bytes. The open never waits (a FIFO
// without a writer, a device), and the kind and size come from the opened file
// itself, so nothing put in the path's place after a check is read. Returns ""
// on success, else what is wrong, naming the path; `bytes` is then empty.
std::string ReadRegularFile(const std::string& path, size_t maxBytes, std::string& bytes);

enum class eReplaceEnd {
    Replaced,     // the new content is in place and on the disk
    Unchanged,    // nothing was changed: the old file is whole
    NotFlushed,   // the new content is in place, but its folder could not be
                  // flushed: after a power cut the old file may be back
};

// Whether `path` can be replaced now: it is (or links to) a regular file that
// this user may write, in a folder that takes a new file. Changes nothing;
// returns "" or what stands in the way, naming the path.
std::string CheckReplaceable(const std::string& path);

// Replaces the content of the file `path` names (symbolic links followed, so
// a link stays a link and the file it names gets the content). The content is
// written to a temporary file beside that file, which takes its mode, extended
// attributes and, as far as this process may set them, its owner and group, is
// flushed to disk, and then renamed over it; the folder is flushed last. A
// file this user may not write is refused, and so is a file no one may write
// (even where this process could: the mode is the lab's word) and a file with
// other names (hard links), which a rename would leave with the old content.
// Whatever fails, `error` says what, naming the path.
eReplaceEnd ReplaceFileContent(const std::string& path, const std::string& content, std::string& error);

// A change of a file decided on what the file holds, made under an exclusive
// lock on it: other programs that take the lock, here or on another station
// sharing the file, wait until the change is in place or given up, and then
// see it. The lock is the file system's own record lock on the open file
// (Linux open file description locks, which NFS and SMB mounts pass on to the
// server), so the system drops it with the program however that ends: a
// crashed program leaves no lock behind. A replaced file is a new file, so a
// program that was waiting on the old one takes the lock again on the new one.
class cReplacement;   // the new file beside the one it replaces

class cLockedRewrite {
public:
    cLockedRewrite();
    // A change not put in place leaves the file as it was; the lock goes.
    ~cLockedRewrite();
    cLockedRewrite(const cLockedRewrite&) = delete;
    cLockedRewrite& operator=(const cLockedRewrite&) = delete;

    // Locks the file `path` names (symbolic links followed), waiting up to
    // `waitMs` for a lock another program holds, and reads it as
    // ReadRegularFile does. Refuses what ReplaceFileContent refuses. Returns ""
    // with the lock held, or what stands in the way without it.
    std::string Lock(const std::string& path, size_t maxBytes, int waitMs);
    // What the file held when it was locked.
    const std::string& Bytes() const { return m_bytes; }

    // Writes `content` into a new file beside the locked one, with its mode,
    // owner, group and extended attributes, and flushes it: the room the change
    // needs is taken before anything depends on it. Returns "" or what went
    // wrong; the file is unchanged either way.
    std::string Prepare(const std::string& content);
    // Puts the prepared file in place, after writing `content` into it where
    // it differs from what was prepared; content no longer than that needs no
    // more room. Then releases the lock.
    eReplaceEnd Commit(const std::string& content, std::string& error);
    // Gives up a change not put in place, leaving the file as it was, and
    // releases the lock.
    void Unlock();

private:
    int         m_fd = -1;       // the locked file
    std::string m_path;          // as given, for messages
    std::string m_target;        // the file the path names
    std::string m_bytes;
    std::unique_ptr<cReplacement> m_new;
    std::string m_prepared;      // what m_new holds
};
