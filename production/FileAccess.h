// Reading and replacing the lab's production files (compensation files and
// serial-number files). Whatever a technician points the program at, it never
// hangs on it or reads it without end: only regular files of a sane size are
// read. A rewrite goes through a temporary file beside the file it replaces,
// so a failure leaves the old file whole, and the new file takes the old one's
// place as it was: behind its symbolic links, with its mode, owner, group and
// extended attributes (access lists among them); where this user may not
// make such a file, the file is written where it stands. Records are added
// to a file in place, under a lock (cLockedRewrite, cLineJournal). A file
// whose mode lets nobody write it, or that has more than one name, is
// changed in no way.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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

// Reads the file as ReadRegularFile does, under a shared lock on it: while
// another program holds the lock cLockedRewrite takes (a station adding its
// records), it waits as cLockedRewrite::Lock does, so it never reads a change
// half made. Returns "" with the bytes, or what stands in the way; `lockedOut`
// then tells whether that was the other program's lock (still held after
// `waitMs`, or the wait given up).
std::string ReadUnderLock(const std::string& path, size_t maxBytes, int waitMs,
                          const std::function<bool()>& keepWaiting, std::string& bytes, bool& lockedOut);

enum class eReplaceEnd {
    Replaced,     // the new content is in place and on the disk
    Unchanged,    // nothing was changed: the old file is whole
    NotFlushed,   // the new content was written, but the disk may not keep it:
                  // its folder or the file could not be flushed, or a write in
                  // place failed part way (the file may hold it in part)
};

// Whether the file `path` names (symbolic links followed) can be changed in
// place now: a regular file this user may open for reading and writing, and
// that is not refused for what it is (see cLockedRewrite). Changes nothing;
// returns "" or what stands in the way, naming the path.
std::string CheckWritableInPlace(const std::string& path);

// Replaces the content of the file `path` names (symbolic links followed, so
// a link stays a link and the file it names gets the content). The content is
// written to a temporary file beside that file, which takes its owner, group,
// mode and extended attributes, is flushed to disk, and then renamed over it;
// the folder is flushed last. Where the system refuses this user such a file
// (the folder takes no new file; only a privileged process may give a file to
// another user) the file is written where it stands, under the lock of
// cLockedRewrite, and keeps all it had: the content first grows by what the
// new one adds (a failure there cuts it back whole), then the bytes from the
// first change on are written over the old ones, the rest is cut away and
// the file flushed. A crash in that last step may leave the new content in
// part. A file this user may not write is refused, and so is a file no one
// may write (even where this process could: the mode is the lab's word) and
// a file with other names (hard links). Whatever fails, `error` says what,
// naming the path.
eReplaceEnd ReplaceFileContent(const std::string& path, const std::string& content, std::string& error);

// The bytes that add `lines` at the end of `text`, each line ended by CR LF:
// where the last line of `text` has no line end, one comes first, so the
// first new line does not run on from it. Every byte of `text` stays as it is.
std::string LinesToAdd(const std::string& text, const std::vector<std::string>& lines);

// A change of a file decided on what the file holds, made in place under an
// exclusive lock on it: other programs that take the lock, here or on another
// station sharing the file, wait until the change is made or given up, and
// then see it. The lock is the file system's own record lock on the open file
// (Linux open file description locks, which NFS and SMB mounts pass on to the
// server), so the system drops it with the program however that ends: a
// crashed program leaves no lock behind. Another program may still replace
// the file by a rename; one waiting on the old file then takes the lock
// again on the new one.
//
// The file is written where it stands: no new file and no rename, so its
// owner, group, mode, access list and other extended attributes stay as the
// lab set them whoever writes, and nothing is ever left beside it. Refused
// all the same are a file no one may write (even where this process could:
// the mode is the lab's word) and one with other names (hard links), which
// would all show the change, whether the lab means them to or keeps one as
// a copy of the file as it was.
class cLockedRewrite {
public:
    cLockedRewrite() = default;
    ~cLockedRewrite();
    cLockedRewrite(const cLockedRewrite&) = delete;
    cLockedRewrite& operator=(const cLockedRewrite&) = delete;

    // Locks the file `path` names (symbolic links followed) and reads it as
    // ReadRegularFile does. While another program holds the lock it tries
    // again every few milliseconds for up to `waitMs`, calling `keepWaiting`
    // (where given) between tries; when that returns false it gives up.
    // Returns "" with the lock held, or what stands in the way without it.
    std::string Lock(const std::string& path, size_t maxBytes, int waitMs,
                     const std::function<bool()>& keepWaiting = nullptr);
    // What the file holds: what it held when it was locked, with every change
    // made since.
    const std::string& Bytes() const { return m_bytes; }
    const std::string& Path() const { return m_path; }

    // Write `bytes` at `offset`, and cut the file to `size` bytes; Flush puts
    // what was written on the disk (or the file server). Each returns "" or
    // what went wrong, naming the path. A program that does not take the lock
    // may still change the file or put another in its place; that is found
    // before anything is written, and nothing is.
    std::string WriteAt(size_t offset, const std::string& bytes);
    std::string CutTo(size_t size);
    std::string Flush();

    // "" while the file the path names is the one locked and holds what
    // Bytes() says; else what another program did to it.
    std::string Unchanged();

    // Releases the lock.
    void Unlock();

private:
    int         m_fd = -1;       // the locked file
    std::string m_path;          // as given, for messages
    std::string m_target;        // the file the path names
    std::string m_bytes;
};

// Lines added at the end of a locked text file, in steps that leave it fit to
// read whenever they are cut off (a crash, a kill, a power cut, a write that
// reached the disk only in part). The reader the steps are made for looks at
// the file's last line and reads its start. Whatever was cut off, the last
// line is one that was there before, or one of the journal's lines whole up
// to where it first changes, or a line that starts with the held-back byte (or
// a zero byte), which reads as no line at all; and deleting the lines that
// start with the held-back byte leaves a last line of one of the first two
// kinds, never one from before the lines the journal has made whole. Lines
// end in CR LF.
class cLineJournal {
public:
    // `heldBack` stands in for each line's first byte until the rest of the
    // line is on the disk; it must be a byte the reader takes as no start of
    // a line it counts.
    explicit cLineJournal(char heldBack) : m_heldBack(heldBack) {}

    cLockedRewrite& File() { return m_file; }

    // Adds the lines at the end of the file (after a line end, where its last
    // line has none) and flushes them. On failure the file is cut back to
    // what it was where it can be; the text says what went wrong.
    std::string Append(const std::vector<std::string>& lines);
    // Takes up `lines`, which an earlier Append added and which are still
    // the last of the file, for Amend. Returns "" or why they cannot be.
    std::string Resume(const std::vector<std::string>& lines);
    // Puts `lines` in the place of those the last Append (or Resume) took,
    // each no longer than the line it replaces and sharing its start up to
    // where they first differ. The amended lines are first added after the
    // old ones, then written over them, and the rest is cut away, so once
    // the first step is on the disk the file's last line is one of them.
    // Returns "" or what went wrong; the file then holds the old lines, the
    // amended ones, or both.
    std::string Amend(const std::vector<std::string>& lines);

private:
    std::string AddLines(const std::vector<std::string>& lines);
    // After lines that could not all be added: the file cut back to `end`,
    // its size before them, where it can be.
    void CutBack(size_t end);

    cLockedRewrite           m_file;
    char                     m_heldBack;
    size_t                   m_start = 0;   // where the lines of the last Append begin
    std::vector<std::string> m_lines;       // as they stand in the file
};
