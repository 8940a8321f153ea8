#include "production/SerialNumbers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";
// Far beyond 24 bits, far below overflow: the arithmetic after it stays exact.
constexpr int64_t kNumberClamp = int64_t{1} << 40;
constexpr unsigned kKrv31aSkippedBit = 0x80;

std::string SystemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Symbolic links are followed, so the record lands in the file the link names
// and the link stays a link.
std::string RealPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::vector<sSnLine> SplitSnLines(const std::string& bytes)
{
    std::vector<sSnLine> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        const bool crlf = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        const size_t endLength = crlf ? 2 : 1;
        lines.push_back({bytes.substr(start, i - start), bytes.substr(i, endLength)});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.push_back({bytes.substr(start), std::string()});
    return lines;
}

const char* SnKeyLine(bool krv31a)
{
    return krv31a ? kSnKeyLine31A : kSnKeyLine21A;
}

bool HasSnKeyLine(const std::vector<sSnLine>& lines, bool krv31a)
{
    if (lines.empty())
        return false;
    std::string first = lines.front().text;
    if (first.compare(0, 3, kUtf8Bom) == 0)
        first.erase(0, 3);
    return first == SnKeyLine(krv31a);
}

std::optional<int64_t> LastSnNumber(const std::string& line)
{
    const std::string field = line.substr(0, line.find(';'));
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t' || field[i] == '\n' || field[i] == '\v'
                                || field[i] == '\f' || field[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    if (i == field.size() || field[i] < '0' || field[i] > '9')
        return std::nullopt;
    int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        if (value > kNumberClamp)
            value = kNumberClamp;
    }
    return negative ? -value : value;
}

sSnProposal ProposeSerials(const std::vector<sSnLine>& lines, bool krv31a, const bool (&populated)[2])
{
    sSnProposal proposal;
    if (!HasSnKeyLine(lines, krv31a)) {
        proposal.result = eSnProposal::NotRecognized;
        return proposal;
    }
    const size_t first = lines.size() > kSnHistoryLines ? lines.size() - kSnHistoryLines : 0;
    for (size_t i = first; i < lines.size(); ++i)
        proposal.history.push_back(lines[i].text);

    // Editors leave empty lines at the end; reading one as the number 0 would
    // give out 1 and 2 again, numbers long burned into earlier chips.
    size_t last = lines.size() - 1;
    while (last > 0 && lines[last].text.empty())
        --last;
    if (last > 0) {
        const std::optional<int64_t> number = LastSnNumber(lines[last].text);
        if (!number) {
            proposal.result = eSnProposal::NoLastNumber;
            return proposal;
        }
        proposal.lastNumber = *number;
    }

    int64_t next = proposal.lastNumber;
    bool fits = true;
    for (int s = 0; s < 2; ++s) {
        if (!populated[s])
            continue;
        next += 1;
        // KRV-31A serial numbers never have bit 7 set.
        while (krv31a && (next & kKrv31aSkippedBit))
            next += 1;
        if (next < 0 || next > kSnLargest)
            fits = false;
        else
            proposal.proposed[s] = static_cast<uint32_t>(next);
    }
    proposal.result = fits ? eSnProposal::Proposed : eSnProposal::TooLarge;
    return proposal;
}

std::string SnProposalLogText(const sSnProposal& proposal, const bool (&populated)[2])
{
    std::string text = "Last assigned SNs \n";
    for (const std::string& line : proposal.history)
        text += line + "\n";
    text += "Proposed SNs \n";
    for (int s = 0; s < 2; ++s)
        if (populated[s])
            text += std::to_string(proposal.proposed[s]) + "\n";
    return text;
}

std::string SnRecordLine(uint32_t serial, const std::tm& when, bool krv31a, unsigned socket,
                         const std::string& operatorName, const std::string& customer,
                         const std::string& comment, bool zapError)
{
    char stamp[64];
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d - %H:%M:%S", &when) == 0)
        stamp[0] = '\0';
    return std::to_string(serial) + ";" + stamp + ";" + (krv31a ? "KRV-31A" : "KRV-21A") + ";"
        + std::to_string(socket) + ";" + operatorName + ";" + customer + ";"
        + (zapError ? kZapErrorMark : "") + comment;
}

std::string AppendSnRecords(const std::string& oldBytes, const std::vector<std::string>& records)
{
    std::string bytes = oldBytes;
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r')
        bytes += kSnLineEnd;
    for (const std::string& record : records)
        bytes += record + kSnLineEnd;
    return bytes;
}

bool ReadSnFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[8192];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

std::string CheckSnFileWritable(const std::string& path, bool krv31a)
{
    if (path.empty())
        return "No serial-number file has been chosen.";
    const std::string real = RealPath(path);
    struct stat info {};
    if (stat(real.c_str(), &info) != 0)
        return SystemError("Cannot find", path);
    if (!S_ISREG(info.st_mode))
        return "Not a file: " + path;
    std::string bytes;
    if (!ReadSnFile(real, bytes))
        return SystemError("Cannot read", path);
    if (!HasSnKeyLine(SplitSnLines(bytes), krv31a))
        return "The file does not start with " + std::string(SnKeyLine(krv31a)) + ": " + path;
    if (access(real.c_str(), W_OK) != 0)
        return SystemError("Cannot write", path);
    if (access(FolderOf(real).c_str(), W_OK | X_OK) != 0)
        return SystemError("Cannot write in the folder of", path);
    return std::string();
}

std::string AddSnRecords(const std::string& path, const std::vector<std::string>& records)
{
    const std::string real = RealPath(path);
    std::string oldBytes;
    if (!ReadSnFile(real, oldBytes))
        return SystemError("Cannot read", path);
    struct stat info {};
    if (stat(real.c_str(), &info) != 0)
        return SystemError("Cannot find", path);

    std::string temp = real + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return SystemError("Cannot create a temporary file beside", path);
    // The new file takes the old one's permissions, not the private ones of a temporary file.
    fchmod(fd, info.st_mode & 07777);
    const std::string bytes = AppendSnRecords(oldBytes, records);
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        errno = written ? errno : writeErrno;
        const std::string error = SystemError("Cannot write", path);
        unlink(temp.c_str());
        return error;
    }
    if (std::rename(temp.c_str(), real.c_str()) != 0) {
        const std::string error = SystemError("Cannot replace", path);
        unlink(temp.c_str());
        return error;
    }
    return std::string();
}

std::string SnDefaultFolder(const std::string& driveRoot, bool krv31a)
{
    std::string root = driveRoot;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root == "/")
        root.clear();
    return root + "/Proyectos/" + (krv31a ? "KRV-31A" : "KRV-21A") + "/08_Produccion/Serial_Numbers/";
}
