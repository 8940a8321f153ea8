#include "production/CompensationFile.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "common/LeadingNumber.h"

namespace {

// The length is passed in because the UTF-16 and UTF-32 marks contain NUL bytes, where a strlen
// would stop early.
bool StartsWith(const std::string& bytes, const char* prefix, size_t length)
{
    return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

// Callers pass only scalar values, so at most four bytes are ever needed.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A value is a code point up to U+10FFFF that is not one of the UTF-16 surrogate halves.
bool IsScalarValue(uint32_t cp)
{
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Well-formed UTF-8 only: no overlong forms, surrogates or values past U+10FFFF.
bool IsValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        // C0 and C1 are refused as lead bytes because they could only start overlong two-byte
        // forms, and F5 and above because they start values past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte needs `extra` bytes after it; a sequence cut off by the end of the text is
        // refused.
        if (s.size() - i <= static_cast<size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // This is the smallest value each length may carry. For example, E0 80 80 assembles to 0,
        // which is below 0x800, so it is an overlong form and is refused.
        static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[extra] || !IsScalarValue(cp))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// This assembles `width` bytes at `at` into one unit. Little endian reads them in reverse, so the
// bytes 41 00 give 0x0041.
uint32_t Unit(const std::string& s, size_t at, int width, bool bigEndian)
{
    uint32_t v = 0;
    for (int k = 0; k < width; ++k) {
        const int index = bigEndian ? k : width - 1 - k;
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(index)]);
    }
    return v;
}

bool DecodeUtf16(const std::string& s, bool bigEndian, std::string& out)
{
    if (s.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < s.size(); i += 2) {
        uint32_t cp = Unit(s, i, 2, bigEndian);
        // A high surrogate must be followed by a low one. For example, D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 2 >= s.size())
                return false;
            const uint32_t low = Unit(s, i + 2, 2, bigEndian);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
        }
        AppendUtf8(out, cp);
    }
    return true;
}

bool DecodeUtf32(const std::string& s, bool bigEndian, std::string& out)
{
    if (s.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < s.size(); i += 4) {
        const uint32_t cp = Unit(s, i, 4, bigEndian);
        if (!IsScalarValue(cp))
            return false;
        AppendUtf8(out, cp);
    }
    return true;
}

bool DecodeToUtf8(std::string bytes, std::string& text)
{
    // UTF-32 LE before UTF-16 LE: its mark begins with the UTF-16 LE mark.
    if (StartsWith(bytes, "\x00\x00\xFE\xFF", 4))
        return DecodeUtf32(bytes.substr(4), true, text);
    if (StartsWith(bytes, "\xFF\xFE\x00\x00", 4))
        return DecodeUtf32(bytes.substr(4), false, text);
    // Only the UTF-8 mark is dropped here. The rest must still be well-formed UTF-8.
    if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) {
        bytes.erase(0, 3);
        text = std::move(bytes);
        return IsValidUtf8(text);
    }
    if (StartsWith(bytes, "\xFE\xFF", 2))
        return DecodeUtf16(bytes.substr(2), true, text);
    if (StartsWith(bytes, "\xFF\xFE", 2))
        return DecodeUtf16(bytes.substr(2), false, text);
    // Text with no mark is accepted only if it is valid UTF-8.
    text = std::move(bytes);
    return IsValidUtf8(text);
}

// snprintf returns the full length it needed. Output of 64 characters or more, such as "%f" of
// 1e300, takes a second call into a buffer of exactly that length plus room for the NUL.
std::string Format(const char* format, double value)
{
    char small[64];
    const int length = std::snprintf(small, sizeof small, format, value);
    if (length < 0)
        return std::string();
    if (static_cast<size_t>(length) < sizeof small)
        return std::string(small, static_cast<size_t>(length));
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, value);
    out.resize(static_cast<size_t>(length));
    return out;
}

const char kUtf8Bom[] = "\xEF\xBB\xBF";

bool KeyMatches(cLineReader& reader, const char* key)
{
    const std::string first = reader.FirstLine();
    return key == nullptr || first == key;
}

// The data line of #GENERAL: serial, sensitivity, thermometer offset per sensor.
constexpr size_t kGeneralFieldsPerSensor = 3;

} // namespace

sTextFile DecodeTextFile(std::string bytes)
{
    sTextFile file;
    file.opened = true;
    // A failed decode may already have put part of the text in `text`, so it is cleared to keep
    // text empty unless decoded.
    if (!DecodeToUtf8(std::move(bytes), file.text)) {
        file.text.clear();
        return file;
    }
    file.decoded = true;
    return file;
}

sTextFile ReadTextFile(const std::string& path)
{
    std::string bytes;
    const std::string error = ReadRegularFile(path, kProductionFileMaxBytes, bytes);
    if (!error.empty()) {
        sTextFile file;
        file.error = error;
        return file;
    }
    return DecodeTextFile(std::move(bytes));
}

void cLineReader::Take(size_t begin)
{
    // A CR LF pair counts as one line end, and a lone CR ends a line too. For "a\r\nb", the first
    // line ends at 1 and the next begins at 3. A line end at the very end of the text makes the
    // next take land on Eof, so no empty line follows it.
    m_begin = std::min(begin, m_text.size());
    const size_t end = m_text.find_first_of("\r\n", m_begin);
    if (end == std::string_view::npos) {
        m_end = m_next = m_text.size();
        return;
    }
    m_end = end;
    const bool crLf = m_text[end] == '\r' && end + 1 < m_text.size() && m_text[end + 1] == '\n';
    m_next = end + (crLf ? 2 : 1);
}

std::string cLineReader::FirstLine()
{
    Take(0);
    return std::string(Line());
}

std::string cLineReader::NextLine()
{
    // Past the last line, the cursor stays where it is and an empty line is returned each time.
    if (!Eof())
        Take(m_next);
    return std::string(Line());
}

bool cLineReader::FindSection(std::string_view marker)
{
    // Skipped lines are only compared where they lie, never copied.
    if (!Eof())
        Take(m_next);
    while (!Eof() && Line() != marker)
        Take(m_next);
    return !Eof();
}

// Fields are not trimmed. Asking for index 5 of "a,b" gives "", the same as a field that is
// present but empty.
std::string CommaField(const std::string& line, size_t index)
{
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos)
            return std::string();
        start = comma + 1;
    }
    const size_t end = line.find(',', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

uint32_t ReadUnsignedField(const std::string& field)
{
    return ParseLeadingUnsigned(field, std::numeric_limits<uint32_t>::max(), eMinusSign::Wraps);
}

double ReadRealField(const std::string& field)
{
    return ParseLeadingDouble(field);
}

sCompensationData ParseCompensationFile(std::string_view text, const char* key,
                                        const uint32_t (&serial)[kCompSensors])
{
    sCompensationData data;
    cLineReader reader(text);
    if (!KeyMatches(reader, key))
        return data;

    data.end = eCompLoadEnd::NoGeneral;
    data.modeIndex = ReadUnsignedField(CommaField(reader.NextLine(), 1));

    if (!reader.FindSection(kCompSectionGeneral))
        return data;
    // The line after the marker is a column header and is skipped; the data line follows it.
    reader.NextLine();
    const std::string general = reader.NextLine();
    for (int k = 0; k < kCompSensors; ++k) {
        // Sensor k's serial, sensitivity and thermometer offset lie at fields 3k, 3k+1 and 3k+2,
        // so sensor 2 starts at field 3.
        const size_t base = kGeneralFieldsPerSensor * static_cast<size_t>(k);
        if (ReadUnsignedField(CommaField(general, base)) != serial[k]) {
            data.end = eCompLoadEnd::SerialMismatch;
            return data;
        }
        data.sensor[k].hzPerRad = ReadRealField(CommaField(general, base + 1));
        // A minus sign wraps modulo 2^32, so "-5" reads as 4294967291, and the cast turns it back
        // into -5.
        data.sensor[k].tempOffset = static_cast<int32_t>(ReadUnsignedField(CommaField(general, base + 2)));
        // When a serial mismatches, this counts the sensors stored before it.
        data.generalStored = k + 1;
    }

    data.end = eCompLoadEnd::NoSetToZero;
    if (!reader.FindSection(kCompSectionSetToZero))
        return data;
    reader.NextLine();
    const std::string zero = reader.NextLine();
    for (int k = 0; k < kCompSensors; ++k)
        data.sensor[k].radsOffset = ReadRealField(CommaField(zero, static_cast<size_t>(k)));

    data.end = eCompLoadEnd::NoLinear;
    if (!reader.FindSection(kCompSectionLinear))
        return data;
    reader.NextLine();
    const std::string linear = reader.NextLine();
    for (int k = 0; k < kCompSensors; ++k) {
        data.sensor[k].linearA = ReadRealField(CommaField(linear, 2 * static_cast<size_t>(k)));
        data.sensor[k].linearB = ReadRealField(CommaField(linear, 2 * static_cast<size_t>(k) + 1));
    }

    data.end = eCompLoadEnd::NoLut;
    if (!reader.FindSection(kCompSectionLut))
        return data;
    reader.NextLine();
    // The table stops after kCompLutMaxRows rows, at #EOLUT, or when the text ends, whichever
    // comes first. The last line of the text is still taken as a row, and an empty table still
    // ends as Complete.
    for (int r = 0; r < kCompLutMaxRows; ++r) {
        const std::string row = reader.NextLine();
        if (reader.Eof() || row == kCompLutEnd)
            break;
        sCompLutRow values{};
        for (int k = 0; k < kCompSensors; ++k) {
            values.x[k] = ReadRealField(CommaField(row, 2 * static_cast<size_t>(k)));
            values.y[k] = ReadRealField(CommaField(row, 2 * static_cast<size_t>(k) + 1));
        }
        data.lut.push_back(values);
    }
    data.end = eCompLoadEnd::Complete;
    return data;
}

std::string CompensationFileName(uint32_t serialSensor1)
{
    return "COMP_KRV_" + std::to_string(serialSensor1) + ".txt";
}

std::string FormatFixed(double value)
{
    return Format("%f", value);
}

namespace {

// "%g" in the C locale, without printf's cost: a full table is 400 numbers per
// load. The general form at precision 6 is defined as printf's "%g".
void AppendGeneral(std::string& text, double value)
{
    // to_chars fails only when the buffer is too small; printf then produces the same form.
    char digits[64];
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    if (r.ec == std::errc())
        text.append(digits, r.ptr);
    else
        text += Format("%g", value);
}

} // namespace

std::string LutText(const std::vector<sCompLutRow>& rows, int column)
{
    std::string text;
    // The reserve is only an estimate of the size of one row.
    text.reserve(rows.size() * 24);
    for (const sCompLutRow& row : rows) {
        AppendGeneral(text, row.x[column]);
        text += ',';
        AppendGeneral(text, row.y[column]);
        text += '\n';
    }
    return text;
}

int SensitivityValue(double hzPerRad)
{
    // NaN is the only value not equal to itself, and it reads as 0.
    if (!(hzPerRad == hzPerRad))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    // Infinities clamp to the int range. 1234.9 gives 1234 and -2.5 gives -2.
    return static_cast<int>(std::clamp(std::trunc(hzPerRad), lo, hi));
}

std::string ZeroOffsetLine(double offsetSensor1, double offsetSensor2)
{
    // For 0.5 and -1.25 this gives "0.500000\t,-1.250000".
    return FormatFixed(offsetSensor1) + "\t," + FormatFixed(offsetSensor2);
}

sZeroSave RewriteZeroOffsets(std::string_view text, const char* key,
                             const uint32_t (&serial)[kCompSensors], double offsetSensor1,
                             double offsetSensor2)
{
    sZeroSave save;
    cLineReader reader(text);
    if (!KeyMatches(reader, key))
        return save;

    save.end = eZeroSaveEnd::NoGeneral;
    if (!reader.FindSection(kCompSectionGeneral))
        return save;
    reader.NextLine();
    const std::string general = reader.NextLine();
    for (int k = 0; k < kCompSensors; ++k) {
        const size_t base = kGeneralFieldsPerSensor * static_cast<size_t>(k);
        if (ReadUnsignedField(CommaField(general, base)) != serial[k]) {
            save.end = eZeroSaveEnd::SerialMismatch;
            return save;
        }
    }

    save.end = eZeroSaveEnd::NoSetToZero;
    if (!reader.FindSection(kCompSectionSetToZero))
        return save;
    // This must be known before the next two takes move the cursor off the marker.
    const bool markerIsLastLine = reader.NextBegin() >= text.size();
    // The first take is the column header; the second lands on the data line that gets replaced.
    reader.NextLine();
    reader.NextLine();

    save.end = eZeroSaveEnd::Rewritten;
    // The file is written back as UTF-8 without a byte-order mark. A first line
    // that itself begins with U+FEFF would then read as a mark and lose it, so
    // such a file keeps a mark in front.
    const bool keepMark = text.compare(0, 3, kUtf8Bom) == 0;
    const std::string newLine = ZeroOffsetLine(offsetSensor1, offsetSensor2) + "\r\n";
    save.content.reserve(3 + text.size() + newLine.size() + 4);
    if (keepMark)
        save.content = kUtf8Bom;
    // The replaced span runs from where the data line begins to where the next line begins, so its
    // old line end goes with it and newLine brings CR LF.
    if (!reader.Eof()) {
        save.content.append(text.substr(0, reader.LineBegin()));
        save.content += newLine;
        save.content.append(text.substr(reader.NextBegin()));
        return save;
    }
    save.content.append(text);
    // Appended after a last line without an end, the new line would run into
    // it and be lost to the next load.
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        save.content += "\r\n";
    // With the marker as the last line, the next load would take the new line
    // for the column header; an empty header keeps it the data line.
    if (markerIsLastLine)
        save.content += "\r\n";
    save.content += newLine;
    return save;
}

double AddToOffset(double offset, double result)
{
    // A sum that overflows becomes the largest finite double of its sign. A NaN sum, from a NaN
    // result or infinities of opposite signs, keeps the old offset.
    const double sum = offset + result;
    if (std::isfinite(sum))
        return sum;
    if (std::isnan(sum))
        return offset;
    return sum > 0 ? DBL_MAX : -DBL_MAX;
}
