// libFuzzer target: any bytes as a compensation file, through the reader, the
// parser and the zero-offset rewrite. Window-free, so it runs without a display.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const sTextFile file = DecodeTextFile(text);
    Require(file.decoded || file.lines.empty());

    const uint32_t pairs[][kCompSensors] = {{1200, 1201}, {0, 0}};
    for (const auto& pair : pairs) {
        for (const char* key : {kCompFileKey21A, kCompFileKey31A, static_cast<const char*>(nullptr)}) {
            const sCompensationData data = ParseCompensationFile(file.lines, key, pair);
            Require(data.lut.size() <= static_cast<size_t>(kCompLutMaxRows));
            Require(data.generalStored >= 0 && data.generalStored <= kCompSensors);
            Require(Finite(data));
            for (int k = 0; k < kCompSensors; ++k) {
                LutText(data.lut, k);
                FormatFixed(data.sensor[k].linearA);
                SensitivityValue(data.sensor[k].hzPerRad);
            }

            const sZeroSave save = RewriteZeroOffsets(file.lines, key, pair, 0.53, -0.21);
            if (save.end != eZeroSaveEnd::Rewritten) {
                Require(save.content.empty());
                continue;
            }
            // Read back along the rewrite's own way through the sections, the
            // new line is the data line; writing it again changes nothing.
            const sTextFile again = DecodeTextFile(save.content);
            Require(again.decoded);
            cLineReader reader(again.lines);
            reader.FirstLine();
            Require(reader.FindSection(kCompSectionGeneral));
            reader.NextLine();
            reader.NextLine();
            Require(reader.FindSection(kCompSectionSetToZero));
            reader.NextLine();
            Require(reader.NextLine() == ZeroOffsetLine(0.53, -0.21));
            const sZeroSave twice = RewriteZeroOffsets(again.lines, key, pair, 0.53, -0.21);
            Require(twice.end == eZeroSaveEnd::Rewritten && twice.content == save.content);
        }
    }
    return 0;
}
