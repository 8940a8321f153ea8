// Fuzz target: any bytes as a serial-number file, read and proposed from as
// both chip kinds and every sensor population, and given new records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// Compiled into the target itself: the library is built without the fuzzer's
// coverage instrumentation, and the reader is what needs it.
#include "production/SerialNumbers.cpp"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<sSnLine> lines = SplitSnLines(bytes);

    // The lines put back together are the file, byte for byte.
    std::string joined;
    for (const sSnLine& line : lines) {
        Require(line.text.find_first_of("\r\n") == std::string::npos);
        joined += line.text + line.end;
    }
    Require(joined == bytes);

    const std::vector<sSnLine> kept = SnProposalLines(bytes);
    Require(kept.size() <= 3 * kSnHistoryLines + 1);
    for (bool krv31a : {false, true}) {
        for (int mask = 0; mask < 4; ++mask) {
            const bool populated[2] = {(mask & 1) != 0, (mask & 2) != 0};
            const sSnProposal p = ProposeSerials(lines, krv31a, populated);
            // The program proposes from the few lines it keeps: the same proposal.
            const sSnProposal fromKept = ProposeSerials(kept, krv31a, populated);
            Require(fromKept.result == p.result && fromKept.lastNumber == p.lastNumber
                    && fromKept.proposed[0] == p.proposed[0] && fromKept.proposed[1] == p.proposed[1]
                    && fromKept.history == p.history);
            if (p.result == eSnProposal::NotRecognized) {
                Require(!HasSnKeyLine(lines, krv31a));
                continue;
            }
            Require(!lines.empty());
            Require(p.history.size() == std::min<size_t>(lines.size(), kSnHistoryLines));
            Require(p.history.back() == SnShownLine(lines.back().text));

            // The number comes from the last line that is not empty; a file with
            // nothing but its key line starts at 0, and a last record without a
            // number is refused, never read as 0.
            size_t last = lines.size() - 1;
            while (last > 0 && lines[last].text.empty())
                --last;
            const std::optional<int64_t> number = last > 0 ? LastSnNumber(lines[last].text) : int64_t{0};
            // A last line that starts with the held-back mark is a zapping cut
            // off while it wrote; any other line without a number is refused as such.
            const bool refused = p.result == eSnProposal::NoLastNumber || p.result == eSnProposal::CutOff;
            Require(refused == !number);
            Require((p.result == eSnProposal::CutOff) == (!number && lines[last].text[0] == kSnHeldBack));
            if (p.result != eSnProposal::Proposed)
                continue;
            Require(p.lastNumber == *number);
            int64_t previous = p.lastNumber;
            for (int s = 0; s < 2; ++s) {
                if (!populated[s])
                    continue;
                Require(p.proposed[s] <= kSnLargest);
                Require(static_cast<int64_t>(p.proposed[s]) > previous);
                Require(!krv31a || (p.proposed[s] & 0x80) == 0);
                previous = p.proposed[s];
            }
            (void)SnProposalLogText(p, populated);
        }
    }

    // New records change no line that was there: each old line keeps its text
    // and its end, but an unterminated last line, which gains CR LF; then come
    // the records, each ending in CR LF, and nothing else.
    const std::string after = AppendSnRecords(bytes, {"1;a", "2;b"});
    Require(after.compare(0, bytes.size(), bytes) == 0);
    const std::vector<sSnLine> afterLines = SplitSnLines(after);
    Require(afterLines.size() == lines.size() + 2);
    for (size_t i = 0; i < lines.size(); ++i) {
        Require(afterLines[i].text == lines[i].text);
        const bool gainsEnd = i + 1 == lines.size() && lines[i].end.empty();
        Require(afterLines[i].end == (gainsEnd ? std::string("\r\n") : lines[i].end));
    }
    Require(afterLines[lines.size()].text == "1;a" && afterLines[lines.size()].end == "\r\n");
    Require(afterLines.back().text == "2;b" && afterLines.back().end == "\r\n");

    // Whatever the operator, customer and comment texts hold, a record is one line.
    const std::string record = SnRecordLine(1, std::tm{}, false, 0, bytes, bytes, bytes, true);
    Require(record.find_first_of("\r\n") == std::string::npos);
    // Nor does it hold what an editor shows as a line break or as fields in another order.
    for (const char* control : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAE", "\xE2\x81\xA7", "\xC2\x85"})
        Require(record.find(control) == std::string::npos);
    Require(SplitSnLines(AppendSnRecords(bytes, {record})).size() == lines.size() + 1);
    return 0;
}
