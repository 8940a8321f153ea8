// libFuzzer target: any bytes as a compensation file, through the reader, the
// parser and the zero-offset rewrite. Window-free, so it runs without a display.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "production/CompensationFile.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool Finite(const sCompensationData& data)
{
    for (const sCompSensor& s : data.sensor)
        if (!std::isfinite(s.hzPerRad) || !std::isfinite(s.radsOffset) ||
            !std::isfinite(s.linearA) || !std::isfinite(s.linearB))
            return false;
    for (const sCompLutRow& row : data.lut)
        for (int k = 0; k < kCompSensors; ++k)
            if (!std::isfinite(row.x[k]) || !std::isfinite(row.y[k]))
                return false;
    return true;
}

struct Line {
    std::string text;
    std::string end;
};

// Lines and their ends, split here on their own so the check does not lean
// on the reader it checks.
std::vector<Line> Split(const std::string& text)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        size_t next = end;
        if (next < text.size())
            next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
        lines.push_back({text.substr(start, end - start), text.substr(end, next - end)});
        start = next;
    }
    return lines;
}

bool Same(const Line& a, const Line& b)
{
    return a.text == b.text && a.end == b.end;
}

// The rewrite changed no line but the data line: it either replaced one line
// by the new one, or, with the file ending before the data line, gave the last
// line an end if it had none and added the new line (after an empty header
// line when the marker was the last line).
void RequireOnlyTheDataLineChanged(const std::string& before, const std::string& after, const std::string& dataLine)
{
    const std::vector<Line> old = Split(before);
    const std::vector<Line> now = Split(after);
    const Line added{dataLine, "\r\n"};
    if (now.size() == old.size()) {
        size_t changed = 0;
        for (size_t i = 0; i < old.size(); ++i) {
            if (!Same(old[i], now[i])) {
                Require(Same(now[i], added));
                ++changed;
            }
        }
        Require(changed <= 1);
        return;
    }
    Require(now.size() == old.size() + 1 || now.size() == old.size() + 2);
    for (size_t i = 0; i < old.size(); ++i) {
        Require(now[i].text == old[i].text);
        const bool gainsEnd = i + 1 == old.size() && old[i].end.empty();
        Require(now[i].end == (gainsEnd ? std::string("\r\n") : old[i].end));
    }
    if (now.size() == old.size() + 2)
        Require(Same(now[old.size()], Line{"", "\r\n"}));
    Require(Same(now.back(), added));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const sTextFile file = DecodeTextFile(text);
    Require(file.decoded || file.text.empty());

    const uint32_t pairs[][kCompSensors] = {{1200, 1201}, {0, 0}};
    for (const auto& pair : pairs) {
        for (const char* key : {kCompFileKey21A, kCompFileKey31A, static_cast<const char*>(nullptr)}) {
            const sCompensationData data = ParseCompensationFile(file.text, key, pair);
            Require(data.lut.size() <= static_cast<size_t>(kCompLutMaxRows));
            Require(data.generalStored >= 0 && data.generalStored <= kCompSensors);
            Require(Finite(data));
            for (int k = 0; k < kCompSensors; ++k) {
                LutText(data.lut, k);
                FormatFixed(data.sensor[k].linearA);
                SensitivityValue(data.sensor[k].hzPerRad);
            }

            const sZeroSave save = RewriteZeroOffsets(file.text, key, pair, 0.53, -0.21);
            if (save.end != eZeroSaveEnd::Rewritten) {
                Require(save.content.empty());
                continue;
            }
            // Read back along the rewrite's own way through the sections, the
            // new line is the data line; writing it again changes nothing.
            const sTextFile again = DecodeTextFile(save.content);
            Require(again.decoded);
            RequireOnlyTheDataLineChanged(file.text, again.text, ZeroOffsetLine(0.53, -0.21));
            cLineReader reader(again.text);
            reader.FirstLine();
            Require(reader.FindSection(kCompSectionGeneral));
            reader.NextLine();
            reader.NextLine();
            Require(reader.FindSection(kCompSectionSetToZero));
            reader.NextLine();
            Require(reader.NextLine() == ZeroOffsetLine(0.53, -0.21));
            const sZeroSave twice = RewriteZeroOffsets(again.text, key, pair, 0.53, -0.21);
            Require(twice.end == eZeroSaveEnd::Rewritten && twice.content == save.content);
        }
    }
    return 0;
}
