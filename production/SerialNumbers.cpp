/*
 * Reads serial-number files as text lines, proposes the next free numbers after the last record,
 * builds record lines and adds them under a file lock. A proposal takes the file's bytes through
 * SnProposalLines (or SplitSnLines) into ProposeSerials, and SnProposalLogText shows the result.
 * cSnRecording is called in order: Begin locks and compares the bytes with what the proposal read,
 * Enter appends the held-back records, Resume takes up a retried zapping's records, and Settle
 * amends them. Begin, Enter and Resume unlock the file when they fail; Settle always unlocks it.
 */
#include "production/SerialNumbers.h"

#include <string_view>

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";
// Far beyond 24 bits, far below overflow: the arithmetic after it stays exact.
constexpr int64_t kNumberClamp = int64_t{1} << 40;
// Example: after a last number of 127, the next candidate 128 has this bit set, as do 129 to 255,
// so the first number given out is 256.
constexpr unsigned kKrv31aSkippedBit = 0x80;

// Only space, tab, vertical tab and form feed count as blanks; an empty view is blank too, since
// find_first_not_of finds nothing.
bool IsBlankLine(std::string_view text)
{
    return text.find_first_not_of(" \t\v\f") == std::string::npos;
}

// Line 1 of the file as SplitSnLines gives it, found without splitting the rest.
sSnLine FirstSnLine(const std::string& bytes)
{
    const size_t end = bytes.find_first_of("\r\n");
    if (end == std::string::npos)
        return {bytes, std::string()};
    const bool crlf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    return {bytes.substr(0, end), bytes.substr(end, crlf ? 2 : 1)};
}

// The length of the UTF-8 sequence at `at` when it is a character a record
// must not hold, else 0: the C0 controls and DEL, the C1 controls (NEL among
// them), the line and paragraph separators U+2028 and U+2029, and the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069), which would show the record's fields in another order than they
// are read.
size_t ControlLength(const std::string& text, size_t at)
{
    // Reads past the end give 0, which matches no continuation byte, so a sequence cut off at the
    // end of the text is never reported.
    auto byte = [&text](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned c = byte(at);
    if (c < 0x20 || c == 0x7F)
        return 1;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F.
    if (c == 0xC2 && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F)
        return 2;
    if (c == 0xD8 && byte(at + 1) == 0x9C)
        return 2;
    // E2 80 8E and 8F are U+200E and U+200F; E2 80 A8 to AE are U+2028 to U+202E.
    if (c == 0xE2 && byte(at + 1) == 0x80
        && (byte(at + 2) == 0x8E || byte(at + 2) == 0x8F || (byte(at + 2) >= 0xA8 && byte(at + 2) <= 0xAE)))
        return 3;
    if (c == 0xE2 && byte(at + 1) == 0x81 && byte(at + 2) >= 0xA6 && byte(at + 2) <= 0xA9)
        return 3;
    return 0;
}

// The text with every character a record must not hold as a blank.
std::string OneLineText(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    // Each matched sequence becomes a single blank whatever its length, so a three-byte U+2028
    // shrinks to one byte. Other bytes are copied one by one, so ordinary multibyte characters
    // pass unchanged.
    for (size_t i = 0; i < text.size();) {
        const size_t control = ControlLength(text, i);
        if (control) {
            line += ' ';
            i += control;
        } else {
            line += text[i++];
        }
    }
    return line;
}

// "" when the file's bytes start with the kind's key line, else what is wrong.
std::string KeyLineProblem(const std::string& bytes, bool krv31a, const std::string& path)
{
    if (HasSnKeyLine({FirstSnLine(bytes)}, krv31a))
        return std::string();
    return "The file does not start with " + std::string(SnKeyLine(krv31a)) + ": " + path;
}

} // namespace

// Example: "A\r\nB\rC" gives ("A","\r\n"), ("B","\r"), ("C",""); "A\n" gives one line and empty
// bytes give none. Adding endLength - 1 to i skips the LF of a CR LF.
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
    // The byte-order mark is removed from a copy; the lines themselves stay as read.
    std::string first = lines.front().text;
    if (first.compare(0, 3, kUtf8Bom) == 0)
        first.erase(0, 3);
    return first == SnKeyLine(krv31a);
}

std::optional<int64_t> LastSnNumber(const std::string& line)
{
    // A line without ";" is read whole.
    const std::string field = line.substr(0, line.find(';'));
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t' || field[i] == '\n' || field[i] == '\v'
                                || field[i] == '\f' || field[i] == '\r'))
        ++i;
    if (i == field.size() || field[i] < '0' || field[i] > '9')
        return std::nullopt;
    int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        // Each step is at most 2^40 * 10 + 9 before the clamp, far inside int64_t. A run of twenty
        // nines ends at 2^40, which ProposeSerials then reports as TooLarge.
        value = value * 10 + (field[i] - '0');
        if (value > kNumberClamp)
            value = kNumberClamp;
    }
    return value;
}

std::string SnShownLine(const std::string& text)
{
    if (text.size() <= kSnShownLineMax)
        return text;
    size_t cut = kSnShownLineMax;
    // Continuation bytes look like 10xxxxxx. Example: a two-byte character at bytes 299 and 300
    // puts a continuation byte at 300, so cut moves to 299 and 299 bytes are shown before the
    // mark.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;   // back to the start of the character the cut would split
    return text.substr(0, cut) + kSnCutMark;
}

sSnProposal ProposeSerials(const std::vector<sSnLine>& lines, bool krv31a, const bool (&populated)[2])
{
    sSnProposal proposal;
    if (!HasSnKeyLine(lines, krv31a)) {
        proposal.result = eSnProposal::NotRecognized;
        return proposal;
    }
    // For a short file the history includes the key line itself.
    const size_t first = lines.size() > kSnHistoryLines ? lines.size() - kSnHistoryLines : 0;
    for (size_t i = first; i < lines.size(); ++i)
        proposal.history.push_back(SnShownLine(lines[i].text));

    // Editors leave empty lines at the end; reading one as the number 0 would
    // give out 1 and 2 again, numbers long burned into earlier chips.
    size_t last = lines.size() - 1;
    // The loop never passes index 0, the key line, which HasSnKeyLine has made sure exists. If
    // only empty lines follow it, last stays 0 and lastNumber stays 0, so the first number is 1.
    while (last > 0 && lines[last].text.empty())
        --last;
    if (last > 0) {
        const std::optional<int64_t> number = LastSnNumber(lines[last].text);
        if (!number) {
            // The line is not empty here, so reading its first byte stays within it.
            proposal.result = lines[last].text[0] == kSnHeldBack ? eSnProposal::CutOff : eSnProposal::NoLastNumber;
            return proposal;
        }
        proposal.lastNumber = *number;
    }

    int64_t next = proposal.lastNumber;
    bool fits = true;
    // Example: last number 5 with both sensors populated gives 6 and 7; with only sensor 1
    // populated it gets 6, and proposed[0] stays 0.
    for (int s = 0; s < 2; ++s) {
        if (!populated[s])
            continue;
        next += 1;
        // KRV-31A serial numbers never have bit 7 set.
        while (krv31a && (next & kKrv31aSkippedBit))
            next += 1;
        // The loop goes on after a number that does not fit, so any later one that fits is still
        // filled in, but the result is TooLarge.
        if (next > kSnLargest)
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
    // strftime returns 0 when the text does not fit in the buffer; the date field is then left
    // empty instead of holding undefined bytes.
    if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d - %H:%M:%S", &when) == 0)
        stamp[0] = '\0';
    // Only the operator, customer and comment text pass through OneLineText; the serial, date,
    // chip and socket fields are produced here.
    return std::to_string(serial) + ";" + stamp + ";" + (krv31a ? "KRV-31A" : "KRV-21A") + ";"
        + std::to_string(socket) + ";" + OneLineText(operatorName) + ";" + OneLineText(customer) + ";"
        + (zapError ? kZapErrorMark : "") + OneLineText(comment);
}

std::string AppendSnRecords(const std::string& oldBytes, const std::vector<std::string>& records)
{
    // The old bytes stay an unchanged prefix; only what LinesToAdd returns follows them.
    return oldBytes + LinesToAdd(oldBytes, records);
}

std::vector<sSnLine> SnProposalLines(const std::string& bytes)
{
    constexpr size_t kKept = kSnHistoryLines;
    // Lines from the last one back, newest first. A line's end is CR LF, LF or
    // a lone CR, paired exactly as SplitSnLines pairs them going forward.
    std::vector<sSnLine> tail;
    bool keptFirstLine = false;
    size_t fromLast = 0;          // lines seen so far
    long afterNonEmpty = -1;      // lines seen since the last non-empty one, counting it; -1 before
    long afterNonBlank = -1;
    // end is the position just after the current line's end. A trailing line end is taken with the
    // line before it, so it adds no empty line, as in SplitSnLines.
    for (size_t end = bytes.size(); end > 0; ++fromLast) {
        size_t textEnd = end;
        if (bytes[end - 1] == '\n') {
            textEnd = end - 1;
            if (textEnd > 0 && bytes[textEnd - 1] == '\r')
                --textEnd;
        } else if (bytes[end - 1] == '\r') {
            textEnd = end - 1;
        }
        size_t begin = textEnd;
        while (begin > 0 && bytes[begin - 1] != '\n' && bytes[begin - 1] != '\r')
            --begin;

        const std::string_view text = std::string_view(bytes).substr(begin, textEnd - begin);
        if (afterNonEmpty < 0 && !text.empty())
            afterNonEmpty = 0;
        if (afterNonBlank < 0 && !IsBlankLine(text))
            afterNonBlank = 0;
        // A line is kept while it lies within the last ten lines, or within ten lines counted back
        // from the last non-empty or the last non-blank line, that line included.
        const bool keep = fromLast < kKept || (afterNonEmpty >= 0 && afterNonEmpty < long{kKept})
                          || (afterNonBlank >= 0 && afterNonBlank < long{kKept});
        if (keep) {
            tail.push_back({std::string(text), bytes.substr(textEnd, end - textEnd)});
            // This tells whether the earliest line kept began at byte 0, that is, whether the key
            // line is already in tail.
            keptFirstLine = begin == 0;
        }
        if (afterNonEmpty >= 0)
            ++afterNonEmpty;
        if (afterNonBlank >= 0)
            ++afterNonBlank;
        // The walk stops once all three windows are closed, so a long run of lines before them is
        // never visited.
        if (fromLast + 1 >= kKept && afterNonEmpty >= long{kKept} && afterNonBlank >= long{kKept})
            break;
        end = begin;
    }

    std::vector<sSnLine> lines;
    lines.reserve(tail.size() + 1);
    if (!bytes.empty() && !keptFirstLine)
        lines.push_back(FirstSnLine(bytes));
    lines.insert(lines.end(), tail.rbegin(), tail.rend());
    return lines;
}

namespace {

// Whether `line` is one of the lines of `bytes`, whole.
bool HoldsLine(const std::string& bytes, const std::string& line)
{
    // The search moves on by one byte, so overlapping occurrences are tried too. A match counts
    // only when a line end or the file's edge lies on both sides of it.
    for (size_t at = bytes.find(line); at != std::string::npos; at = bytes.find(line, at + 1)) {
        const size_t end = at + line.size();
        const bool starts = at == 0 || bytes[at - 1] == '\n' || bytes[at - 1] == '\r';
        const bool ends = end == bytes.size() || bytes[end] == '\r' || bytes[end] == '\n';
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace

std::vector<eSnRecordHeld> SnRecordsHeld(const std::string& bytes, const std::vector<std::string>& entered,
                                         const std::vector<std::string>& outcome)
{
    std::vector<eSnRecordHeld> held;
    // Only as many records are checked as the shorter vector holds.
    for (size_t i = 0; i < outcome.size() && i < entered.size(); ++i) {
        const bool settled = HoldsLine(bytes, outcome[i]);
        // When the entered and outcome texts are the same, marked stays false, so such a record is
        // Settled or Missing, never Twice.
        const bool marked = entered[i] != outcome[i] && HoldsLine(bytes, entered[i]);
        held.push_back(settled ? (marked ? eSnRecordHeld::Twice : eSnRecordHeld::Settled)
                               : (marked ? eSnRecordHeld::Marked : eSnRecordHeld::Missing));
    }
    return held;
}

std::string CheckSnFileWritable(const std::string& path, bool krv31a)
{
    if (path.empty())
        return "No serial-number file has been chosen.";
    std::string bytes;
    // The checks run in order: readable, then key line, then writable in place. The first problem
    // found is returned.
    const std::string unreadable = ReadRegularFile(path, kProductionFileMaxBytes, bytes);
    if (!unreadable.empty())
        return unreadable;
    const std::string wrongKind = KeyLineProblem(bytes, krv31a, path);
    return wrongKind.empty() ? CheckWritableInPlace(path) : wrongKind;
}

eReplaceEnd AddSnRecords(const std::string& path, const std::vector<std::string>& records, std::string& error)
{
    // Append runs only when Lock reported no problem.
    cLineJournal journal(kSnHeldBack);
    error = journal.File().Lock(path, kProductionFileMaxBytes, kSnLockWaitMs);
    if (error.empty())
        error = journal.Append(records);
    return error.empty() ? eReplaceEnd::Replaced : eReplaceEnd::Unchanged;
}

std::string cSnRecording::Begin(const std::string& path, bool krv31a, const std::string& expected, int waitMs,
                                const std::function<bool()>& keepWaiting)
{
    cLockedRewrite& file = m_journal.File();
    std::string problem = file.Lock(path, kProductionFileMaxBytes, waitMs, keepWaiting);
    if (problem.empty())
        problem = KeyLineProblem(file.Bytes(), krv31a, path);
    // Any difference of a single byte from expected refuses the burn, a changed line end included.
    if (problem.empty() && file.Bytes() != expected)
        problem = "The file has changed since the serial numbers were proposed from it: " + path
            + "\nPress \"Propose SN numbers \" again.";
    // The lock is released on every problem, so a caller need not call Abandon after a failed
    // Begin.
    if (!problem.empty())
        file.Unlock();
    return problem;
}

std::string cSnRecording::Enter(const std::vector<std::string>& unconfirmed)
{
    // On success the lock stays held until Settle.
    const std::string problem = m_journal.Append(unconfirmed);
    if (!problem.empty())
        m_journal.File().Unlock();
    return problem;
}

std::string cSnRecording::Resume(const std::vector<std::string>& records)
{
    const std::string problem = m_journal.Resume(records);
    if (!problem.empty())
        m_journal.File().Unlock();
    return problem;
}

std::string cSnRecording::Settle(const std::vector<std::string>& records)
{
    const std::string problem = m_journal.Amend(records);
    // The file is unlocked whether Amend succeeded or not.
    m_journal.File().Unlock();
    return problem;
}

std::string SnDefaultFolder(const std::string& driveRoot, bool krv31a)
{
    std::string root = driveRoot;
    // Trailing slashes are dropped except for a lone "/", which becomes empty. Example: "/mnt/p//"
    // gives "/mnt/p/Proyectos/KRV-21A/08_Produccion/Serial_Numbers/", and "/" gives
    // "/Proyectos/…".
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root == "/")
        root.clear();
    return root + "/Proyectos/" + (krv31a ? "KRV-31A" : "KRV-21A") + "/08_Produccion/Serial_Numbers/";
}
