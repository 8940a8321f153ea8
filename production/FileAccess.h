// Reading and replacing the lab's production files (compensation files and
// serial-number files). Whatever a technician points the program at, it never
// hangs on it or reads it without end: only regular files of a sane size are
// read. A rewrite goes through a temporary file beside the file it replaces,
// so a failure leaves the old file whole, and the new file takes the old one's
// place as it was: behind its symbolic links, with its mode, owner and group.
#pragma once

#include <cstddef>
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
// written to a temporary file beside that file, which takes its mode and, as
// far as this process may set them, its owner and group, is flushed to disk,
// and then renamed over it; the folder is flushed last. A file this user may
// not write is refused. Whatever fails, `error` says what, naming the path.
eReplaceEnd ReplaceFileContent(const std::string& path, const std::string& content, std::string& error);
