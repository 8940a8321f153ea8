// The compensation-file reader, parser and zero-offset rewrite on text fixtures.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/LeadingNumber.h"
#include "frame/Conversion.h"
#include "production/CompensationFile.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The serial numbers the parser is given. Build's default #GENERAL line has 1200 for sensor 1 and
// 1201 for sensor 2, so an unchanged file matches this pair.
const uint32_t kPair[2] = {1200, 1201};

// A complete KRV-21A file for the pair 1200/1201, sections in their order.
struct FileParts {
    std::string key = "KRV21A_COMP_FILE";
    std::string mode = "MODE,0";
    std::string freeText = "free text before the sections";
    // Three fields per sensor: serial, Hz per rad, temperature offset. The first three are sensor
    // 1 and the last three are sensor 2.
    std::string general = "1200,412.9,-3,1201,300.5,4";
    // Same shape as the line ZeroOffsetLine writes, with a tab before the comma. The tests expect
    // the first field "0.5\t" to read as 0.5.
    std::string zero = "0.5\t,-0.2";
    std::string linear = "1.23456789,-12.5,0.99,7";
    // Each row is X1,Y1,X2,Y2. The value 45123.456 in the first row also checks that LutText
    // rounds it to 45123.5.
    std::vector<std::string> lut = {"45123.456,45000,44000,44100", "40000,40100,39000,39050"};
    // When false, no #EOLUT line is added, and the last table row is the last line of the file.
    bool lutEnd = true;
    // A marker listed here drops its whole section: marker, header, body and blank line. The other
    // sections keep their order.
    std::vector<std::string> omit;   // section markers left out
    std::string eol = "\r\n";
};

// Text is assembled as key, mode and free-text lines, then each section as marker, header, body
// lines and one empty line. Every line, the last included, is followed by p.eol.
std::string Build(const FileParts& p)
{
    std::vector<std::string> lines = {p.key, p.mode, p.freeText};
    auto section = [&](const char* marker, const std::string& header,
                       const std::vector<std::string>& body) {
        for (const std::string& skip : p.omit)
            if (skip == marker)
                return;
        lines.push_back(marker);
        lines.push_back(header);
        lines.insert(lines.end(), body.begin(), body.end());
        lines.push_back("");
    };
    section("#GENERAL", "SN1,HZRAD1,TOFF1,SN2,HZRAD2,TOFF2", {p.general});
    section("#SET TO ZERO", "OFF1,OFF2", {p.zero});
    section("#0, LINEAR", "A1,B1,A2,B2", {p.linear});
    // A copy, so #EOLUT is appended without touching the caller's parts.
    std::vector<std::string> lut = p.lut;
    if (p.lutEnd)
        lut.push_back("#EOLUT");
    section("#1, LUT", "X1,Y1,X2,Y2", lut);
    // Without #EOLUT, the trailing empty line would count as one more table row, and the empty-row
    // case shows such a row is read as zeros.
    if (lines.back().empty() && !p.lutEnd)
        lines.pop_back();   // the table runs to the end of the file
    std::string text;
    for (const std::string& line : lines)
        text += line + p.eol;
    return text;
}

// Decodes the bytes first, then parses against kPair. Tests pass another model's key, or nullptr,
// to change the key check.
sCompensationData Parse(const std::string& text, const char* key = kCompFileKey21A)
{
    return ParseCompensationFile(DecodeTextFile(text).text, key, kPair);
}

// Every line of a text as the reader takes it, with the line end it had.
struct Line {
    std::string text;
    std::string end;
};

// The line end is the slice from LineEnd() to NextBegin(). It is "\r", "\n", "\r\n", or empty for
// a last line with no terminator.
std::vector<Line> Lines(const std::string& text)
{
    std::vector<Line> lines;
    cLineReader reader(text);
    // The first test shows Eof is still false just after the last line is returned, so the loop
    // keeps that line and stops on the read past it.
    for (std::string line = reader.FirstLine(); !reader.Eof(); line = reader.NextLine())
        lines.push_back({line, text.substr(reader.LineEnd(), reader.NextBegin() - reader.LineEnd())});
    return lines;
}

// Only the line texts, after decoding. Bytes that fail to decode produce no lines at all.
std::vector<std::string> Texts(const std::string& bytes)
{
    std::vector<std::string> texts;
    for (const Line& line : Lines(DecodeTextFile(bytes).text))
        texts.push_back(line.text);
    return texts;
}

} // namespace

TEST(CompensationLineReader, LastLineIsReadAndEndYieldsEmptyLines)
{
    const sTextFile file = DecodeTextFile("first\nmiddle\nlast");
    cLineReader reader(file.text);
    EXPECT_EQ(reader.FirstLine(), "first");
    EXPECT_EQ(reader.NextLine(), "middle");
    EXPECT_EQ(reader.NextLine(), "last");
    // Eof turns true only on the read past the last line, and that read returns "".
    EXPECT_FALSE(reader.Eof());
    EXPECT_EQ(reader.NextLine(), "");
    EXPECT_TRUE(reader.Eof());
    // Further reads keep returning "" with Eof still true.
    EXPECT_EQ(reader.NextLine(), "");
    EXPECT_TRUE(reader.Eof());

    cLineReader search(file.text);
    search.FirstLine();
    EXPECT_TRUE(search.FindSection("last"));   // a marker on the last line counts
    cLineReader missing(file.text);
    missing.FirstLine();
    EXPECT_FALSE(missing.FindSection("first"));   // the search starts after line 1

    // An empty text has no first line: FirstLine returns "" and Eof is already true.
    cLineReader empty("");
    EXPECT_EQ(empty.FirstLine(), "");
    EXPECT_TRUE(empty.Eof());
}

TEST(CompensationTextDecoding, LineEndsMarksAndBytesThatDoNotDecode)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool decoded;
        std::vector<std::string> lines;
    };
    // Lengths are passed explicitly because the data holds zero bytes, which would end a plain
    // string literal early. In the LE case, E9 00 is U+00E9, which is expected back as the UTF-8
    // bytes C3 A9.
    const std::string utf16le("\xFF\xFE" "A\0\r\0\n\0\xE9\0", 10);
    const std::string utf16be("\xFE\xFF\0A\0\n\0B", 8);
    // The UTF-32 LE mark starts with the same two bytes as the UTF-16 LE mark. The expected single
    // line "A" shows the longer mark is recognised.
    const std::string utf32le("\xFF\xFE\0\0" "A\0\0\0\n\0\0\0", 12);
    // Every case that does not decode expects no lines, so a bad file yields text with nothing in
    // it rather than a partial read. CR, LF and CRLF each end a line, and empty lines between them
    // are kept.
    const Case cases[] = {
        {"mixed ends", "cr\rlf\ncrlf\r\nlast", true, {"cr", "lf", "crlf", "last"}},
        {"empty lines kept", "a\n\n\r\n\rb\n", true, {"a", "", "", "", "b"}},
        {"empty file", "", true, {}},
        {"utf-8 mark", "\xEF\xBB\xBFKRV21A_COMP_FILE\n", true, {"KRV21A_COMP_FILE"}},
        {"utf-16 le mark", utf16le, true, {"A", "\xC3\xA9"}},
        {"utf-16 be mark", utf16be, true, {"A", "B"}},
        {"utf-32 le mark", utf32le, true, {"A"}},
        {"utf-8 without mark", "caf\xC3\xA9\n", true, {"caf\xC3\xA9"}},
        {"latin-1 byte", "KRV21A_COMP_FILE\ncaf\xE9\n", false, {}},
        {"overlong form", "KRV21A_COMP_FILE\n\xC0\xAF\n", false, {}},
        {"cut sequence", "KRV21A_COMP_FILE\n\xE2\x82", false, {}},
        {"surrogate in utf-8", "abcde\xED\xA0\x80", false, {}},
        {"odd utf-16", std::string("\xFF\xFE" "A\0B", 5), false, {}},
        {"lone utf-16 surrogate", std::string("\xFF\xFE\x00\xD8" "A\0", 6), false, {}},
    };
    for (const Case& c : cases) {
        const sTextFile file = DecodeTextFile(c.bytes);
        EXPECT_EQ(file.decoded, c.decoded) << c.name;
        EXPECT_EQ(Texts(c.bytes), c.lines) << c.name;
    }

    // Four lines with four different ends. The last line has no terminator, so its end is empty.
    const std::vector<Line> ends = Lines(DecodeTextFile("a\rb\nc\r\nd").text);
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(ends[0].end, "\r");
    EXPECT_EQ(ends[1].end, "\n");
    EXPECT_EQ(ends[2].end, "\r\n");
    EXPECT_EQ(ends[3].end, "");
}

// Fields are cut at every comma with no trimming. An empty field between two commas, and an index
// past the last field, both give "", while blanks inside a field are kept.
TEST(CompensationFields, EveryCommaStartsAField)
{
    const std::string line = "a,,c, 4 ";
    EXPECT_EQ(CommaField(line, 0), "a");
    EXPECT_EQ(CommaField(line, 1), "");
    EXPECT_EQ(CommaField(line, 3), " 4 ");
    EXPECT_EQ(CommaField(line, 4), "");
}

TEST(CompensationParser, CompleteFileGivesEveryValue)
{
    const sCompensationData data = Parse(Build(FileParts{}));
    ASSERT_EQ(data.end, eCompLoadEnd::Complete);
    EXPECT_EQ(data.modeIndex, 0u);
    EXPECT_DOUBLE_EQ(data.sensor[0].hzPerRad, 412.9);
    EXPECT_EQ(data.sensor[0].tempOffset, -3);
    EXPECT_DOUBLE_EQ(data.sensor[1].hzPerRad, 300.5);
    EXPECT_EQ(data.sensor[1].tempOffset, 4);
    EXPECT_DOUBLE_EQ(data.sensor[0].radsOffset, 0.5);
    EXPECT_DOUBLE_EQ(data.sensor[1].radsOffset, -0.2);
    EXPECT_DOUBLE_EQ(data.sensor[0].linearA, 1.23456789);
    EXPECT_DOUBLE_EQ(data.sensor[0].linearB, -12.5);
    EXPECT_DOUBLE_EQ(data.sensor[1].linearA, 0.99);
    EXPECT_DOUBLE_EQ(data.sensor[1].linearB, 7.0);
    ASSERT_EQ(data.lut.size(), 2u);
    EXPECT_DOUBLE_EQ(data.lut[0].x[0], 45123.456);
    EXPECT_DOUBLE_EQ(data.lut[1].y[1], 39050.0);

    // The formats the page shows, which the conversion reads back.
    EXPECT_EQ(SensitivityValue(data.sensor[0].hzPerRad), 412);
    // SensitivityValue truncates toward zero (412.9 gives 412, -7.9 gives -7) and clamps values
    // past the int32 range to 2147483647.
    EXPECT_EQ(SensitivityValue(-7.9), -7);
    EXPECT_EQ(SensitivityValue(1e300), 2147483647);
    // Six decimals, rounded: 1.23456789 becomes 1.234568.
    EXPECT_EQ(FormatFixed(data.sensor[0].linearA), "1.234568");
    // LutText(lut, k) prints x[k],y[k] of every row in %g form, which keeps six significant
    // digits. Column pair 0 is X1,Y1 and pair 1 is X2,Y2.
    EXPECT_EQ(LutText(data.lut, 0), "45123.5,45000\n40000,40100\n");
    EXPECT_EQ(LutText(data.lut, 1), "44000,44100\n39000,39050\n");
    EXPECT_EQ(LutText({}, 0), "");
    // The number is written in decimal with no padding, zero included.
    EXPECT_EQ(CompensationFileName(123456), "COMP_KRV_123456.txt");
    EXPECT_EQ(CompensationFileName(0), "COMP_KRV_0.txt");
}

TEST(CompensationParser, WhereALoadStopsAndWhatItHasStoredByThen)
{
    struct Case {
        const char* name;
        FileParts parts;
        const char* key;
        eCompLoadEnd end;
        // How many sensors had their #GENERAL values stored before the load ended: 0, 1 or 2.
        int generalStored;
    };
    // Starts from the complete default file and applies one change, so each case differs from a
    // loading file in one way only.
    auto with = [](auto change) {
        FileParts p;
        change(p);
        return p;
    };
    // The key must match exactly, so case and a trailing blank both matter, while a null key skips
    // the check. Serials are checked sensor by sensor: a wrong sensor 1 stores nothing, but a
    // wrong sensor 2 leaves sensor 1 stored.
    const Case cases[] = {
        {"key with a trailing blank", with([](FileParts& p) { p.key += " "; }), kCompFileKey21A,
         eCompLoadEnd::KeyMismatch, 0},
        {"other model's key", FileParts{}, kCompFileKey31A, eCompLoadEnd::KeyMismatch, 0},
        {"lower-case key", with([](FileParts& p) { p.key = "krv21a_comp_file"; }), kCompFileKey21A,
         eCompLoadEnd::KeyMismatch, 0},
        {"kind without a key", with([](FileParts& p) { p.key = "anything"; }), nullptr,
         eCompLoadEnd::Complete, 2},
        {"no #GENERAL", with([](FileParts& p) { p.omit = {"#GENERAL"}; }), kCompFileKey21A,
         eCompLoadEnd::NoGeneral, 0},
        {"sensor 1 serial differs", with([](FileParts& p) { p.general = "1300,412.9,-3,1201,300.5,4"; }),
         kCompFileKey21A, eCompLoadEnd::SerialMismatch, 0},
        {"sensor 2 serial differs", with([](FileParts& p) { p.general = "1200,412.9,-3,1301,300.5,4"; }),
         kCompFileKey21A, eCompLoadEnd::SerialMismatch, 1},
        {"no #SET TO ZERO", with([](FileParts& p) { p.omit = {"#SET TO ZERO"}; }), kCompFileKey21A,
         eCompLoadEnd::NoSetToZero, 2},
        {"no #0, LINEAR", with([](FileParts& p) { p.omit = {"#0, LINEAR"}; }), kCompFileKey21A,
         eCompLoadEnd::NoLinear, 2},
        {"no #1, LUT", with([](FileParts& p) { p.omit = {"#1, LUT"}; }), kCompFileKey21A,
         eCompLoadEnd::NoLut, 2},
        {"marker with a trailing blank",
         with([](FileParts& p) { p.omit = {"#GENERAL"}; p.freeText = "#GENERAL "; }),
         kCompFileKey21A, eCompLoadEnd::NoGeneral, 0},
        {"zero offsets before #GENERAL",
         with([](FileParts& p) {
             // The real zero section is omitted, and a complete copy sits in the free text ahead
             // of #GENERAL. NoSetToZero shows the search for it starts after #GENERAL.
             p.omit = {"#SET TO ZERO"};
             p.freeText = "#SET TO ZERO\nOFF1,OFF2\n0.5,-0.2";
         }),
         kCompFileKey21A, eCompLoadEnd::NoSetToZero, 2},
        {"lines end in LF", with([](FileParts& p) { p.eol = "\n"; }), kCompFileKey21A,
         eCompLoadEnd::Complete, 2},
        {"lines end in CR", with([](FileParts& p) { p.eol = "\r"; }), kCompFileKey21A,
         eCompLoadEnd::Complete, 2},
    };
    for (const Case& c : cases) {
        const sCompensationData data = Parse(Build(c.parts), c.key);
        EXPECT_EQ(data.end, c.end) << c.name;
        EXPECT_EQ(data.generalStored, c.generalStored) << c.name;
        // Values are only checked for sensors the parser reports as stored.
        if (c.generalStored >= 1) {
            EXPECT_DOUBLE_EQ(data.sensor[0].hzPerRad, 412.9) << c.name;
            EXPECT_EQ(data.sensor[0].tempOffset, -3) << c.name;
        }
        // These comparisons rely on eCompLoadEnd rising with how far the load got, with Complete
        // highest. A load that reached the linear section has already stored the zero offsets.
        if (c.end >= eCompLoadEnd::NoLinear) {
            EXPECT_DOUBLE_EQ(data.sensor[1].radsOffset, -0.2) << c.name;
        }
        if (c.end >= eCompLoadEnd::NoLut) {
            EXPECT_DOUBLE_EQ(data.sensor[0].linearA, 1.23456789) << c.name;
        }
    }
}

TEST(CompensationParser, TableRowsAndTheirEnd)
{
    auto rowsOf = [](FileParts p) { return Parse(Build(p)); };

    FileParts endRightAfterHeader;
    // #EOLUT directly after the header gives a complete load with no rows.
    endRightAfterHeader.lut = {};
    const sCompensationData empty = rowsOf(endRightAfterHeader);
    EXPECT_EQ(empty.end, eCompLoadEnd::Complete);
    EXPECT_TRUE(empty.lut.empty());

    FileParts noEnd;
    // Without #EOLUT, rows run to the end of the file.
    noEnd.lutEnd = false;
    const sCompensationData toEof = rowsOf(noEnd);
    EXPECT_EQ(toEof.end, eCompLoadEnd::Complete);
    ASSERT_EQ(toEof.lut.size(), 2u);   // the last line of the file is a row too
    EXPECT_DOUBLE_EQ(toEof.lut[1].x[0], 40000.0);

    FileParts emptyRow;
    // An empty line inside the table is kept as a row of zeros and does not end the table.
    emptyRow.lut = {"1,2,3,4", "", "5,6,7,8"};
    const sCompensationData zeros = rowsOf(emptyRow);
    ASSERT_EQ(zeros.lut.size(), 3u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(zeros.lut[1].x[k], 0.0);
        EXPECT_EQ(zeros.lut[1].y[k], 0.0);
    }
    EXPECT_EQ(zeros.lut[2].y[1], 8.0);

    FileParts many;
    many.lut.clear();
    // 230 rows in which x2 equals the row number. Only 200 rows are kept and the load is still
    // Complete. Row 199 having x2 = 199 shows it is the first rows, in file order, that are kept.
    for (int r = 0; r < 230; ++r)
        many.lut.push_back(std::to_string(60000 - r) + ",1," + std::to_string(r) + ",2");
    const sCompensationData capped = rowsOf(many);
    EXPECT_EQ(capped.end, eCompLoadEnd::Complete);
    ASSERT_EQ(capped.lut.size(), 200u);
    EXPECT_EQ(capped.lut[199].x[1], 199.0);

    FileParts modeOne;
    // Only field 1 of the mode line is used, so extra fields are ignored. A line with no comma has
    // an empty field 1 and gives mode 0.
    modeOne.mode = "LUT MODE,1,ignored";
    EXPECT_EQ(rowsOf(modeOne).modeIndex, 1u);
    FileParts modeMissing;
    modeMissing.mode = "no comma";
    EXPECT_EQ(rowsOf(modeMissing).modeIndex, 0u);
}

TEST(CompensationParser, FileEndingEarlyReadsMissingLinesAsEmpty)
{
    // Sensor 2's serial number 0 matches the empty field of a missing data line.
    const uint32_t zeroPair[2] = {0, 0};
    // The file ends right after the #GENERAL header, so the data line read past the end is "" and
    // every field in it is empty. With pair {0,0} both sensors are stored with value 0, and the
    // load stops at the missing #SET TO ZERO. With pair 1200/1201, the same text stops at the
    // serial check.
    const sTextFile ended = DecodeTextFile("KRV21A_COMP_FILE\n0,1\n#GENERAL\nheader");
    const sCompensationData data = ParseCompensationFile(ended.text, kCompFileKey21A, zeroPair);
    EXPECT_EQ(data.end, eCompLoadEnd::NoSetToZero);
    EXPECT_EQ(data.generalStored, 2);
    EXPECT_EQ(data.sensor[0].hzPerRad, 0.0);
    EXPECT_EQ(Parse("KRV21A_COMP_FILE\n0,1\n#GENERAL\nheader").end, eCompLoadEnd::SerialMismatch);
}

TEST(CompensationParser, AnyFileKeepsTheConversionFinite)
{
    // Rows out of order with repeated x, numbers past the double range, offsets
    // at its edge, a sensitivity of 0, more rows than the table holds.
    FileParts p;
    // A sensitivity of 0, the int32 minimum as temperature offset, 1e999 (past the double range)
    // as sensitivity, and a temperature offset past int32.
    p.general = "1200,0,-2147483648,1201,1e999,99999999999";
    p.zero = "-1.7976931348623157e308,1.7976931348623157e308";
    p.linear = "1e308,1e308,-1e308,nan";
    p.lut.clear();
    // Every third row has x1 = 1e308 and y1 = -1e308. The others repeat x = 40000 with y at
    // ±1e308. 205 rows also hits the 200-row cap.
    for (int r = 0; r < 205; ++r)
        p.lut.push_back(r % 3 == 0 ? "1e308,-1e308,5,5" : "40000,1e308,40000,-1e308");
    const sCompensationData data = Parse(Build(p));
    ASSERT_EQ(data.end, eCompLoadEnd::Complete);
    ASSERT_EQ(data.lut.size(), 200u);

    // Copies the parsed rows into the conversion's row type, keeping x and y pairs as they are.
    std::vector<sLutRow> rows;
    for (const sCompLutRow& r : data.lut)
        rows.push_back({{r.x[0], r.x[1]}, {r.y[0], r.y[1]}});
    const sLutTable table{rows.data(), static_cast<int32_t>(rows.size()), 10, 70};

    for (int k = 0; k < 2; ++k) {
        for (int mode : {kCompensationLinear, kCompensationLut}) {
            // fref of 0, just below the repeated x of 40000, exactly at it, and far above it.
            for (double fref : {0.0, 39999.0, 40000.0, 1e6}) {
                sSensor rec{};
                rec.fref = fref;
                rec.fsens = 30000.0;
                rec.radsOffset = data.sensor[k].radsOffset;
                rec.compensationOn = 1;
                rec.averagingOn = 1;
                // The coefficients pass through the six-decimal text and back, the same path they
                // take from the page to the conversion.
                const double a = ParseLeadingDouble(FormatFixed(data.sensor[k].linearA));
                const double b = ParseLeadingDouble(FormatFixed(data.sensor[k].linearB));
                const sCompensationInputs in{mode, a, b, SensitivityValue(data.sensor[k].hzPerRad)};
                // The calls run in a fixed order: plain results first, then compensation, then
                // averaging with both flags. Every result, and the offset built from tid, must
                // stay finite.
                SetPlainResults(rec);
                CompensateSensor(rec, in, table, k);
                UpdateAverage(rec, true, 50, in.sensitivity);
                UpdateAverage(rec, false, 50, in.sensitivity);
                for (double v : {rec.frefComp, rec.diff, rec.rads, rec.tid, rec.radsAvg, rec.diffAvg})
                    EXPECT_TRUE(std::isfinite(v)) << "sensor " << k << " mode " << mode << " fref " << fref;
                const double offset = AddToOffset(rec.radsOffset, rec.tid);
                EXPECT_TRUE(std::isfinite(offset));
            }
        }
    }
}

TEST(ZeroOffsets, NewOffsetsAndTheirLine)
{
    // 0.5 + 0.03 = 0.53 and -0.2 - 0.01 = -0.21. The line prints each value with six decimals and
    // puts a tab before the comma.
    const double first = AddToOffset(0.5, 0.03);
    const double second = AddToOffset(-0.2, -0.01);
    EXPECT_EQ(ZeroOffsetLine(first, second), "0.530000\t,-0.210000");
    // Sums past the double range are clamped to ±DBL_MAX and never become infinite.
    EXPECT_EQ(AddToOffset(DBL_MAX, DBL_MAX), DBL_MAX);
    EXPECT_EQ(AddToOffset(-DBL_MAX, -DBL_MAX), -DBL_MAX);
}

TEST(ZeroOffsets, RewriteReplacesOnlyTheDataLine)
{
    struct Case {
        const char* name;
        std::string before;
        eZeroSaveEnd end;
        std::string after;   // when rewritten
    };
    // head mixes CRLF, LF and CR ends. Its key line with CRLF is 18 bytes long, so substr(18)
    // drops exactly that line.
    const std::string head = "KRV21A_COMP_FILE\r\n0,0\n#GENERAL\rSN\r\n1200,300,0,1201,300,0\n";
    // The new data line always ends in CRLF, whatever ends the lines around it have.
    const std::string line = "0.530000\t,-0.210000\r\n";
    // The data line is the second line after #SET TO ZERO, and only that line changes. If the file
    // stops short of it, CRLF ends are added until the line lands there. Cases that are not
    // rewritten expect empty content.
    const Case cases[] = {
        {"mixed line ends kept", head + "x\r#SET TO ZERO\nOFF\r0.5,-0.2\n#0, LINEAR\rA\r\n1,0,1,0",
         eZeroSaveEnd::Rewritten, head + "x\r#SET TO ZERO\nOFF\r" + line + "#0, LINEAR\rA\r\n1,0,1,0"},
        {"data line last, no end", head + "#SET TO ZERO\r\nOFF\r\n0.5,-0.2", eZeroSaveEnd::Rewritten,
         head + "#SET TO ZERO\r\nOFF\r\n" + line},
        {"data line last, LF", head + "#SET TO ZERO\nOFF\n0.5,-0.2\n", eZeroSaveEnd::Rewritten,
         head + "#SET TO ZERO\nOFF\n" + line},
        {"file ends after the header", head + "#SET TO ZERO\nOFF", eZeroSaveEnd::Rewritten,
         head + "#SET TO ZERO\nOFF\r\n" + line},
        {"file ends at the marker", head + "#SET TO ZERO\n", eZeroSaveEnd::Rewritten,
         head + "#SET TO ZERO\n\r\n" + line},
        {"key of the other model", "KRV31A_COMP_FILE\n" + head.substr(18), eZeroSaveEnd::KeyMismatch, ""},
        {"no #GENERAL", "KRV21A_COMP_FILE\n0,0\n#SET TO ZERO\nOFF\n1,1\n", eZeroSaveEnd::NoGeneral, ""},
        {"another pair", "KRV21A_COMP_FILE\n0,0\n#GENERAL\nSN\n1200,300,0,1202,300,0\n#SET TO ZERO\nO\n1,1\n",
         eZeroSaveEnd::SerialMismatch, ""},
        {"no #SET TO ZERO", head + "#0, LINEAR\nA\n1,0,1,0\n", eZeroSaveEnd::NoSetToZero, ""},
    };
    for (const Case& c : cases) {
        const sTextFile file = DecodeTextFile(c.before);
        // Same key, pair and offsets for every case: 0.53 and -0.21.
        const sZeroSave save = RewriteZeroOffsets(file.text, kCompFileKey21A, kPair, 0.53, -0.21);
        EXPECT_EQ(save.end, c.end) << c.name;
        EXPECT_EQ(save.content, c.after) << c.name;
        // Reads the written text again: two lines after the marker, the new data line must be
        // found.
        if (save.end == eZeroSaveEnd::Rewritten) {
            // What was written loads back with the new offsets.
            const sTextFile again = DecodeTextFile(save.content);
            cLineReader reader(again.text);
            reader.FirstLine();
            ASSERT_TRUE(reader.FindSection("#SET TO ZERO")) << c.name;
            reader.NextLine();
            EXPECT_EQ(reader.NextLine(), "0.530000\t,-0.210000") << c.name;
        }
    }

    // A marked UTF-16 file is written back as UTF-8 without the mark.
    std::string utf16("\xFF\xFE", 2);
    // Putting a zero byte after each ASCII byte turns the text into UTF-16 LE behind the mark. The
    // result is plain UTF-8 with the data line replaced.
    for (char ch : head + "#SET TO ZERO\nOFF\n1,1\n") {
        utf16 += ch;
        utf16 += '\0';
    }
    const sZeroSave converted =
        RewriteZeroOffsets(DecodeTextFile(utf16).text, kCompFileKey21A, kPair, 0.53, -0.21);
    EXPECT_EQ(converted.content, head + "#SET TO ZERO\nOFF\n" + line);

    // A first line that begins with U+FEFF after the mark keeps that character:
    // rewritten and read again, every line reads as before.
    const std::string marks = "\xEF\xBB\xBF\xEF\xBB\xBF";
    const sTextFile doubled = DecodeTextFile(marks + head + "#SET TO ZERO\nOFF\n1,1\n");
    const sZeroSave kept = RewriteZeroOffsets(doubled.text, nullptr, kPair, 0.53, -0.21);
    ASSERT_EQ(kept.end, eZeroSaveEnd::Rewritten);
    const sTextFile reread = DecodeTextFile(kept.content);
    // Reading the rewrite again must give the same line count and the same first line, U+FEFF
    // included.
    ASSERT_EQ(Lines(reread.text).size(), Lines(doubled.text).size());
    EXPECT_EQ(Lines(reread.text)[0].text, Lines(doubled.text)[0].text);
}

// Runs in a temporary folder `dir`. Entries() is checked to be 1 after each replace, meaning only
// the target file remains.
class ReplaceFileTest : public TempFolderTest {};

TEST_F(ReplaceFileTest, NewContentTakesThePlaceOfTheOldWithItsPermissions)
{
    const fs::path file = dir / "COMP_KRV_1200.txt";
    WriteAll(file, "old\r\n");
    // A mode that is not the usual default, so the test can tell whether the replacement kept it.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    std::string error;
    ASSERT_EQ(ReplaceFileContent(file.string(), "new\r\n", error), eReplaceEnd::Replaced) << error;
    EXPECT_EQ(ReadAll(file), "new\r\n");
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Compares the permission bits only.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(), 1u);   // no temporary file left behind
}

TEST_F(ReplaceFileTest, TemporaryFileFailureLeavesTheOldFileByteForByte)
{
    const std::string old = "KRV21A_COMP_FILE\r\nkept\rexactly\n";

    // A name too long for the temporary file beside it fails for every user.
    const fs::path longName = dir / (std::string(248, 'C') + ".txt");
    WriteAll(longName, old);
    std::string error;
    EXPECT_EQ(ReplaceFileContent(longName.string(), "new", error), eReplaceEnd::Unchanged);
    // A failure reports Unchanged, fills error, keeps the old bytes exactly and leaves no extra
    // entry.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(longName), old);
    EXPECT_EQ(Entries(), 1u);
}

// A folder that takes no new file leaves no rename: the file, which this user
// may write, takes the new content where it stands.
TEST_F(ReplaceFileTest, AReadOnlyFolderTakesTheNewContentInPlace)
{
    const std::string old = "KRV21A_COMP_FILE\r\nkept\rexactly\n";
    // The file itself may be written: only the folder refuses a new one.
    const fs::path file = dir / "COMP_KRV_1200.txt";
    WriteAll(file, old);
    // The file gets read and write for everyone and no execute bits.
    fs::permissions(file, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
    // The folder keeps read and search rights but loses write, so files in it can be opened but no
    // entry can be created or renamed.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                             | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    struct stat was {};
    ASSERT_EQ(stat(file.c_str(), &was), 0);
    std::string error;
    eReplaceEnd end = eReplaceEnd::Unchanged;
    {
        // Scoped, so the block ends before the stat and read checks. BoundBy must report that the
        // folder's permissions apply to this process, otherwise the test stops with the message.
        UnprivilegedFileUser user;
        ASSERT_TRUE(UnprivilegedFileUser::BoundBy(dir)) << "this process writes through read-only folders";
        end = ReplaceFileContent(file.string(), "KRV21A_COMP_FILE\r\nnew", error);
    }
    EXPECT_EQ(end, eReplaceEnd::Replaced) << error;
    EXPECT_EQ(ReadAll(file), "KRV21A_COMP_FILE\r\nnew");
    struct stat is {};
    ASSERT_EQ(stat(file.c_str(), &is), 0);
    // The same inode and mode show the file was written in place and not swapped for a renamed
    // copy.
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(is.st_mode, was.st_mode);
    EXPECT_EQ(Entries(), 1u);
}

// The table text is printf's "%g" of every value, whatever the magnitude: the
// thresholds where "%g" turns to exponents, rounding at the sixth digit, signs.
TEST(CompensationFileTable, TableTextIsPrintfGeneralForEveryMagnitude)
{
    const double values[] = {0.0, -0.0, 1.0, 45123.456, 999999.4, 999999.5, 1234567.0, 0.0001, 0.00001,
                             0.000123456789, -3.5e-7, 1e300, -1e-300, DBL_MIN / 4, DBL_MAX, 0.1 + 0.2,
                             123456.5, 2.5e15, -40000.0};
    std::vector<sCompLutRow> rows;
    std::string expected;
    // Each row has v and v/3 in column pair 0, so LutText must equal snprintf's %g for both. The
    // values cover the switch to exponent form (999999.5 rounds to 1e+06), -0, subnormals and
    // DBL_MAX.
    for (double v : values) {
        rows.push_back({{v, -v}, {v / 3, 1.0}});
        char line[128];
        std::snprintf(line, sizeof line, "%g,%g\n", v, v / 3);
        expected += line;
    }
    EXPECT_EQ(LutText(rows, 0), expected);
}
