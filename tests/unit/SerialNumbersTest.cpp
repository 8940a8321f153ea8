// Serial-number files: reading, the proposal, the record lines and the rewrite.
#include <gtest/gtest.h>

#include <csignal>
#include <dlfcn.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "production/SerialNumbers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FlushHook.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const bool kBoth[2] = {true, true};
const bool kOnlySensor0[2] = {true, false};
const bool kOnlySensor1[2] = {false, true};

const char kRecord1200[] = "1200;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment";

std::string File(const std::string& key, const std::vector<std::string>& records)
{
    std::string bytes = key + "\r\n";
    for (const std::string& r : records)
        bytes += r + "\r\n";
    return bytes;
}

std::string Numbered(int from, int count)
{
    std::string bytes;
    for (int n = from; n < from + count; ++n)
        bytes += std::to_string(n) + ";2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment\r\n";
    return bytes;
}

std::tm At(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

} // namespace

TEST(SerialNumberFile, LinesSplitLikeTheToolkitsTextFileAndKeepTheirEnds)
{
    struct Case {
        const char* bytes;
        std::vector<std::pair<std::string, std::string>> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"A\r\nB\r\n", {{"A", "\r\n"}, {"B", "\r\n"}}},
        {"A\nB", {{"A", "\n"}, {"B", ""}}},
        {"A\rB\r\n\r\n", {{"A", "\r"}, {"B", "\r\n"}, {"", "\r\n"}}},
        {"A\n\rB", {{"A", "\n"}, {"", "\r"}, {"B", ""}}},
        {"\r", {{"", "\r"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const std::vector<sSnLine> lines = SplitSnLines(c.bytes);
        ASSERT_EQ(lines.size(), c.lines.size());
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].first);
            EXPECT_EQ(lines[i].end, c.lines[i].second);
            joined += lines[i].text + lines[i].end;
        }
        EXPECT_EQ(joined, c.bytes);
    }
}

TEST(SerialNumberFile, LastNumberReadsTheFirstFieldLikeAnInteger)
{
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {kRecord1200, 1200},
        {"  42;x", 42},
        {"12ab;x", 12},
        {"999", 999},
        {"007;x", 7},
        {"99999999999999999999999999;x", int64_t{1} << 40},   // clamped, not wrapped
        // No digit where the number must start: the line records no number.
        {"abc;2020", std::nullopt},
        {";1234", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+;1", std::nullopt},
        {"- 5;x", std::nullopt},
        {"KRV21A_SN_FILE", std::nullopt},
        // No serial number is written with a sign: "-1" would give out 0 and 1 again.
        {"-1;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment", std::nullopt},
        {"-7;x", std::nullopt},
        {"  +42;x", std::nullopt},
    };
    for (const auto& [line, number] : cases)
        EXPECT_EQ(LastSnNumber(line), number) << testing::PrintToString(std::string(line));
}

TEST(SerialNumberFile, KeyLineMustMatchTheKindExactly)
{
    struct Case { std::string bytes; bool krv31a; bool recognized; };
    const Case cases[] = {
        {"KRV21A_SN_FILE\r\n", false, true},
        {"KRV21A_SN_FILE", false, true},
        {"\xEF\xBB\xBF" "KRV31A_SN_FILE\n", true, true},
        {"KRV21A_SN_FILE\r\n", true, false},
        {"KRV31A_SN_FILE\r\n", false, false},
        {"KRV21A_SN_FILE \r\n", false, false},
        {"krv21a_sn_file\r\n", false, false},
        {"\r\nKRV21A_SN_FILE\r\n", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(HasSnKeyLine(SplitSnLines(c.bytes), c.krv31a), c.recognized);
        const sSnProposal p = ProposeSerials(SplitSnLines(c.bytes), c.krv31a, kBoth);
        EXPECT_EQ(p.result == eSnProposal::NotRecognized, !c.recognized);
        if (!c.recognized) {
            EXPECT_TRUE(p.history.empty());
        }
    }
}

TEST(SerialNumberFile, ProposalGivesTheNextFreeNumbers)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool krv31a;
        const bool (&populated)[2];
        eSnProposal result;
        uint32_t proposed[2];
    };
    const std::string key21 = "KRV21A_SN_FILE", key31 = "KRV31A_SN_FILE";
    const Case cases[] = {
        {"1200, both", File(key21, {kRecord1200}), false, kBoth, eSnProposal::Proposed, {1201, 1202}},
        {"31A 127 skips 128-255", File(key31, {"127;x"}), true, kBoth, eSnProposal::Proposed, {256, 257}},
        {"31A 383 skips 384-511", File(key31, {"383;x"}), true, kBoth, eSnProposal::Proposed, {512, 513}},
        {"31A 126 then skip", File(key31, {"126;x"}), true, kBoth, eSnProposal::Proposed, {127, 256}},
        {"21A keeps bit 7", File(key21, {"127;x"}), false, kBoth, eSnProposal::Proposed, {128, 129}},
        {"only sensor 1", File(key21, {kRecord1200}), false, kOnlySensor1, eSnProposal::Proposed, {0, 1201}},
        {"only sensor 0", File(key21, {kRecord1200}), false, kOnlySensor0, eSnProposal::Proposed, {1201, 0}},
        {"key line only", File(key21, {}), false, kBoth, eSnProposal::Proposed, {1, 2}},
        {"key line without line end", key21, false, kBoth, eSnProposal::Proposed, {1, 2}},
        // Empty lines at the end are no records; the last record holds the number.
        {"empty last line", File(key21, {kRecord1200, ""}), false, kBoth, eSnProposal::Proposed, {1201, 1202}},
        {"empty lines, mixed ends", File(key21, {kRecord1200}) + "\n\r\r\n", false, kBoth, eSnProposal::Proposed,
         {1201, 1202}},
        {"31A after empty lines", File(key31, {"127;x", "", ""}), true, kBoth, eSnProposal::Proposed, {256, 257}},
        {"key line then empty lines", File(key21, {"", ""}), false, kBoth, eSnProposal::Proposed, {1, 2}},
        {"24 bits after empty lines", File(key21, {"16777213", ""}), false, kBoth, eSnProposal::TooLarge, {}},
        // A last record without a number is refused, never read as 0.
        {"no digits", File(key21, {kRecord1200, "abc;2020-09-30"}), false, kBoth, eSnProposal::NoLastNumber, {}},
        {"no digits, then empty lines", File(key21, {kRecord1200, ";1203", ""}), false, kBoth,
         eSnProposal::NoLastNumber, {}},
        {"blanks only", File(key21, {kRecord1200, "  \t"}), false, kBoth, eSnProposal::NoLastNumber, {}},
        {"the last record decides", File(key21, {"5;x", "", "abc"}), false, kBoth, eSnProposal::NoLastNumber,
         {}},
        // 16777215 is what a chip with every fuse intact reads: never given out.
        {"last fits exactly", File(key21, {"16777212"}), false, kBoth, eSnProposal::Proposed, {16777213, 16777214}},
        {"one sensor, last fits", File(key21, {"16777213"}), false, kOnlySensor1, eSnProposal::Proposed,
         {0, 16777214}},
        {"pair would reach the blank value", File(key21, {"16777213"}), false, kBoth, eSnProposal::TooLarge, {}},
        {"one sensor, blank value", File(key21, {"16777214"}), false, kOnlySensor0, eSnProposal::TooLarge, {}},
        {"beyond 24 bits", File(key21, {"16777215"}), false, kBoth, eSnProposal::TooLarge, {}},
        {"31A skip beyond 24 bits", File(key31, {"16777087"}), true, kOnlySensor0, eSnProposal::TooLarge, {}},
        {"negative", File(key21, {"-5;x"}), false, kBoth, eSnProposal::NoLastNumber, {}},
        {"signed", File(key21, {"+5;x"}), false, kBoth, eSnProposal::NoLastNumber, {}},
        {"wrong kind", File(key21, {kRecord1200}), true, kBoth, eSnProposal::NotRecognized, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sSnProposal p = ProposeSerials(SplitSnLines(c.bytes), c.krv31a, c.populated);
        ASSERT_EQ(p.result, c.result);
        if (c.result != eSnProposal::Proposed)
            continue;
        for (int s = 0; s < 2; ++s)
            if (c.populated[s]) {
                EXPECT_EQ(p.proposed[s], c.proposed[s]) << "sensor " << s;
            }
    }
}

TEST(SerialNumberFile, HistoryHoldsTheLastTenLinesOldestFirst)
{
    const std::string key = "KRV21A_SN_FILE";
    struct Case { int records; const char* first; const char* last; size_t size; };
    const Case cases[] = {
        {0, "KRV21A_SN_FILE", "KRV21A_SN_FILE", 1},
        {3, "KRV21A_SN_FILE", "102;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment", 4},
        {9, "KRV21A_SN_FILE", "108;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment", 10},
        {10, "100;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment",
         "109;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment", 10},
        {25, "115;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment",
         "124;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        const sSnProposal p = ProposeSerials(SplitSnLines(key + "\r\n" + Numbered(100, c.records)), false, kBoth);
        ASSERT_EQ(p.result, eSnProposal::Proposed);
        ASSERT_EQ(p.history.size(), c.size);
        EXPECT_EQ(p.history.front(), c.first);
        EXPECT_EQ(p.history.back(), c.last);
    }
}

// A proposal made from the few lines it looks at is the one made from every
// line: files whose record hides behind empty or blank lines, short files,
// every kind of line end.
TEST(SerialNumberFile, ProposalFromItsLinesEqualsProposalFromTheWholeFile)
{
    const std::string key = "KRV21A_SN_FILE\r\n";
    auto repeat = [](const std::string& line, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += line;
        return out;
    };
    const std::string cases[] = {
        "",
        "KRV21A_SN_FILE",
        key,
        key + Numbered(100, 3),
        key + Numbered(100, 25),
        key + Numbered(100, 25) + repeat("\n", 30),
        key + Numbered(100, 25) + repeat("  \r\n", 30),
        key + Numbered(100, 25) + "  \r\n" + repeat("\r", 30),
        key + Numbered(100, 25) + "abc\r\n" + repeat("\t\n", 12) + repeat("\n", 12),
        key + repeat("\n", 40),
        key + repeat(" \n", 40) + "7",
        key + repeat("\n\r", 20) + "1300;x\r\n" + repeat("\r\n", 20) + "1301;y",
        "KRV31A_SN_FILE\r" + Numbered(120, 11) + repeat("\n", 9),
        repeat("\n", 15),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const std::vector<sSnLine> kept = SnProposalLines(bytes);
        EXPECT_LE(kept.size(), 3u * kSnHistoryLines + 1);
        const std::vector<sSnLine> all = SplitSnLines(bytes);
        if (!all.empty()) {
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(kept.front().text, all.front().text);
            EXPECT_EQ(kept.back().text, all.back().text);
            EXPECT_EQ(kept.back().end, all.back().end);
        }
        for (bool krv31a : {false, true}) {
            for (const bool (*populated)[2] : {&kBoth, &kOnlySensor0, &kOnlySensor1}) {
                const sSnProposal fromKept = ProposeSerials(kept, krv31a, *populated);
                const sSnProposal fromAll = ProposeSerials(all, krv31a, *populated);
                EXPECT_EQ(fromKept.result, fromAll.result);
                EXPECT_EQ(fromKept.lastNumber, fromAll.lastNumber);
                EXPECT_EQ(fromKept.proposed[0], fromAll.proposed[0]);
                EXPECT_EQ(fromKept.proposed[1], fromAll.proposed[1]);
                EXPECT_EQ(fromKept.history, fromAll.history);
            }
        }
    }

    // However many lines a file has, only these few are made.
    const std::string many = key + Numbered(1000, 5000) + repeat("\n", 100000);
    EXPECT_LE(SnProposalLines(many).size(), 3u * kSnHistoryLines + 1);
}

// One line of many megabytes among the last ten would take the zapping log
// minutes to show and gigabytes to hold: each shown line is cut and marked.
TEST(SerialNumberFile, HistoryLinesAreCutAtABoundAndMarked)
{
    const std::string huge(60u << 20, 'x');
    const std::string euro = "â¬";   // three bytes of UTF-8
    struct Case {
        const char* name;
        std::string line;
        std::string shown;
    };
    const Case cases[] = {
        {"a record", kRecord1200, kRecord1200},
        {"just within", std::string(kSnShownLineMax, 'a'), std::string(kSnShownLineMax, 'a')},
        {"one byte over", std::string(kSnShownLineMax + 1, 'a'), std::string(kSnShownLineMax, 'a') + kSnCutMark},
        {"60 MiB", huge, std::string(kSnShownLineMax, 'x') + kSnCutMark},
        // The cut never splits a character: it goes back to where the character starts.
        {"a character across the bound", std::string(kSnShownLineMax - 1, 'a') + euro + "b",
         std::string(kSnShownLineMax - 1, 'a') + kSnCutMark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnShownLine(c.line), c.shown);
        const sSnProposal p =
            ProposeSerials(SplitSnLines(File("KRV21A_SN_FILE", {c.line, kRecord1200})), false, kBoth);
        ASSERT_EQ(p.result, eSnProposal::Proposed);
        ASSERT_EQ(p.history.size(), 3u);
        EXPECT_EQ(p.history[1], c.shown);
        EXPECT_LT(SnProposalLogText(p, kBoth).size(), 4 * (kSnShownLineMax + 100));
    }
}

TEST(SerialNumberFile, ProposalLogListsHistoryThenPopulatedProposals)
{
    const sSnProposal p = ProposeSerials(SplitSnLines(File("KRV21A_SN_FILE", {kRecord1200})), false, kOnlySensor1);
    EXPECT_EQ(SnProposalLogText(p, kOnlySensor1),
              std::string("Last assigned SNs \nKRV21A_SN_FILE\n") + kRecord1200 + "\nProposed SNs \n1201\n");
    const sSnProposal both = ProposeSerials(SplitSnLines(File("KRV21A_SN_FILE", {})), false, kBoth);
    EXPECT_EQ(SnProposalLogText(both, kBoth), "Last assigned SNs \nKRV21A_SN_FILE\nProposed SNs \n1\n2\n");
}

TEST(SerialNumberFile, RecordLineHasSevenFieldsAndMarksAFailedZap)
{
    const std::tm when = At(2020, 9, 30, 14, 5, 9);
    EXPECT_EQ(SnRecordLine(1201, when, false, 253, "Qzd", "QVR", "No comment", false),
              "1201;2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;No comment");
    EXPECT_EQ(SnRecordLine(16777215, At(2021, 1, 2, 3, 4, 5), true, 0, "Ana", "Cliente", "", true),
              "16777215;2021-01-02 - 03:04:05;KRV-31A;0;Ana;Cliente;ZAP ERROR!!!!-");
    // Texts go in as typed, UTF-8 included.
    EXPECT_EQ(SnRecordLine(7, when, false, 1, "Jos\xC3\xA9", "a;b", "c", true),
              "7;2020-09-30 - 14:05:09;KRV-21A;1;Jos\xC3\xA9;a;b;ZAP ERROR!!!!-c");
}

// A line break pasted into a text would end the record early and start a line
// of its own: "Batch A\n42 pcs" would make 42 the last number given out.
TEST(SerialNumberFile, RecordStaysOneLineWhateverTheTextsHold)
{
    const std::tm when = At(2020, 9, 30, 14, 5, 9);
    struct Case {
        const char* name;
        std::string typed;
        std::string recorded;
    };
    const Case cases[] = {
        {"line feed", "Batch A\n42 pcs", "Batch A 42 pcs"},
        {"CR LF", "Batch A\r\n42 pcs", "Batch A  42 pcs"},
        {"lone CR", "a\rb", "a b"},
        {"tab, NUL and DEL", std::string("a\tb\0c\x7F", 6), "a b c "},
        {"C1 next line (U+0085)", "a\xC2\x85" "b", "a b"},
        {"line and paragraph separators (U+2028, U+2029)", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a b c"},
        {"embeddings and overrides (U+202A to U+202E)",
         "\xE2\x80\xAA" "1\xE2\x80\xAB" "2\xE2\x80\xAC" "3\xE2\x80\xAD" "4\xE2\x80\xAE" "5", " 1 2 3 4 5"},
        {"isolates (U+2066 to U+2069)", "\xE2\x81\xA6" "a\xE2\x81\xA7" "b\xE2\x81\xA8" "c\xE2\x81\xA9",
         " a b c "},
        {"directional marks (U+200E, U+200F, U+061C)", "a\xE2\x80\x8E" "b\xE2\x80\x8F" "c\xD8\x9C", "a b c "},
        {"UTF-8 outside the controls stays", "Jos\xC3\xA9 \xC2\xA0\xE2\x80\x94\xE2\x81\xA5\xE2\x80\xAF",
         "Jos\xC3\xA9 \xC2\xA0\xE2\x80\x94\xE2\x81\xA5\xE2\x80\xAF"},
        {"a control cut short at the end", "a\xE2\x80", "a\xE2\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = SnRecordLine(1201, when, false, 253, c.typed, c.typed, c.typed, false);
        EXPECT_EQ(line, "1201;2020-09-30 - 14:05:09;KRV-21A;253;" + c.recorded + ";" + c.recorded + ";" + c.recorded);
        const std::string file = AppendSnRecords("KRV21A_SN_FILE\r\n", {line});
        ASSERT_EQ(SplitSnLines(file).size(), 2u);
        const sSnProposal next = ProposeSerials(SplitSnLines(file), false, kBoth);
        ASSERT_EQ(next.result, eSnProposal::Proposed);
        EXPECT_EQ(next.proposed[0], 1202u);
    }
}

TEST(SerialNumberFile, AppendedRecordsEndInCrLfAndOldBytesStay)
{
    const std::vector<std::string> records = {"1", "2"};
    struct Case { std::string old; std::string expected; };
    const Case cases[] = {
        {"KEY\r\nA\nB\rC\r\n", "KEY\r\nA\nB\rC\r\n1\r\n2\r\n"},
        {"KEY\r\nA", "KEY\r\nA\r\n1\r\n2\r\n"},        // the unterminated line is not joined
        {"KEY\n", "KEY\n1\r\n2\r\n"},
        {"", "1\r\n2\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppendSnRecords(c.old, records), c.expected) << testing::PrintToString(c.old);
}

// After an outcome the file could not take, the message says what the file
// holds of each record: whole lines only, as they should read, only as
// entered, both, or neither.
TEST(SerialNumberFile, WhatAFileHoldsOfTheRecordsIsReadFromItsWholeLines)
{
    const std::string key = "KRV21A_SN_FILE\r\n";
    const std::string entered = "1201;a;ZAP ERROR!!!!-c";
    const std::string outcome = "1201;a;c";
    struct Case {
        const char* name;
        std::string bytes;
        eSnRecordHeld held;
    };
    const Case cases[] = {
        {"as it should read", key + outcome + "\r\n", eSnRecordHeld::Settled},
        {"as it should read, the last line without a line end", key + outcome, eSnRecordHeld::Settled},
        {"as entered", key + entered + "\r\n", eSnRecordHeld::Marked},
        {"both", key + entered + "\r\n" + outcome + "\r\n", eSnRecordHeld::Twice},
        {"neither", key + "1200;x\r\n", eSnRecordHeld::Missing},
        {"within longer lines only", key + "x" + outcome + "\r\n" + entered + "d\n", eSnRecordHeld::Missing},
        {"held back", key + "?" + outcome.substr(1) + "\r\n", eSnRecordHeld::Missing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnRecordsHeld(c.bytes, {entered}, {outcome}), std::vector<eSnRecordHeld>{c.held}) << c.name;
    // A record whose chip did not read its number back reads as it was entered.
    EXPECT_EQ(SnRecordsHeld(key + entered + "\r\n", {entered}, {entered}),
              std::vector<eSnRecordHeld>{eSnRecordHeld::Settled});
}

TEST(SerialNumberFile, DefaultFolderSitsUnderTheDriveRoot)
{
    EXPECT_EQ(SnDefaultFolder("/mnt/L", false), "/mnt/L/Proyectos/KRV-21A/08_Produccion/Serial_Numbers/");
    EXPECT_EQ(SnDefaultFolder("/srv/prod/", true), "/srv/prod/Proyectos/KRV-31A/08_Produccion/Serial_Numbers/");
    EXPECT_EQ(SnDefaultFolder("/", true), "/Proyectos/KRV-31A/08_Produccion/Serial_Numbers/");
}

class SerialNumberFileOnDisk : public TempFolderTest {};

TEST_F(SerialNumberFileOnDisk, RecordsAreAddedWithOldBytesAndPermissionsKept)
{
    // Mixed line ends and bytes that are no UTF-8 must come back exactly.
    const std::string old = "KRV21A_SN_FILE\r\n1200;x;\xE9\xFF\n1201;y\r";
    const fs::path file = dir / "SN.txt";
    WriteAll(file, old);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(CheckSnFileWritable(file.string(), false), "");

    std::string error;
    ASSERT_EQ(AddSnRecords(file.string(), {"1202;a", "1203;b"}, error), eReplaceEnd::Replaced) << error;
    EXPECT_EQ(ReadAll(file), old + "1202;a\r\n1203;b\r\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(), 1u) << "no temporary file is left behind";
}

TEST_F(SerialNumberFileOnDisk, ALinkedFileIsUpdatedAndTheLinkStays)
{
    fs::create_directory(dir / "real");
    WriteAll(dir / "real" / "SN.txt", "KRV31A_SN_FILE\r\n");
    fs::create_symlink(dir / "real" / "SN.txt", dir / "link.txt");
    std::string error;
    ASSERT_EQ(AddSnRecords((dir / "link.txt").string(), {"1"}, error), eReplaceEnd::Replaced) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ReadAll(dir / "real" / "SN.txt"), "KRV31A_SN_FILE\r\n1\r\n");
}

TEST_F(SerialNumberFileOnDisk, AFailedWriteLeavesTheOldFileWhole)
{
    const std::string old = "KRV21A_SN_FILE\r\n" + Numbered(1, 50);
    const fs::path file = dir / "SN.txt";
    WriteAll(file, old);

    // A file-size limit makes the write fail even for a superuser, as a full disk would.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = old.size() + 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const eReplaceEnd end = AddSnRecords(file.string(), {"1000;a", "1001;b"}, error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(end, eReplaceEnd::Unchanged);
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(Entries(), 1u) << "the temporary file is removed";
}

TEST_F(SerialNumberFileOnDisk, WritabilityCheckNamesWhatIsWrong)
{
    WriteAll(dir / "SN21.txt", "KRV21A_SN_FILE\r\n1;x\r\n");
    fs::create_directory(dir / "folder");
    struct Case { std::string path; bool krv31a; const char* mentions; };
    const Case cases[] = {
        {"", false, "No serial-number file"},
        {(dir / "missing.txt").string(), false, "missing.txt"},
        {(dir / "folder").string(), false, "Not a file"},
        {(dir / "SN21.txt").string(), true, "KRV31A_SN_FILE"},
        {(dir / "SN21.txt").string(), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string problem = CheckSnFileWritable(c.path, c.krv31a);
        if (c.mentions) {
            EXPECT_NE(problem.find(c.mentions), std::string::npos) << problem;
        } else {
            EXPECT_EQ(problem, "");
        }
    }
    std::string error;
    EXPECT_EQ(AddSnRecords((dir / "missing.txt").string(), {"1"}, error), eReplaceEnd::Unchanged);
    EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "missing.txt"));
}

namespace {

// Runs `work` in a child process; its exit code tells the parent how it went.
pid_t Spawn(const std::function<int()>& work)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work());
    return pid;
}

int ExitCode(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// Two stations adding records to one file at the same time: each rewrite
// reads the file, writes it anew and renames it, so unserialised they lose
// each other's records. Under the file's lock every record stays.
TEST_F(SerialNumberFileOnDisk, RecordsTwoProgramsAddAtOnceAllStay)
{
    constexpr int kEach = 300;
    const fs::path file = dir / "SN.txt";
    WriteAll(file, "KRV21A_SN_FILE\r\n");
    pid_t stations[2];
    for (int station = 0; station < 2; ++station)
        stations[station] = Spawn([&file, station] {
            for (int i = 0; i < kEach; ++i) {
                std::string error;
                const std::string record = std::to_string(100000 * (station + 1) + i) + ";station";
                if (AddSnRecords(file.string(), {record}, error) != eReplaceEnd::Replaced)
                    return 1;
            }
            return 0;
        });
    EXPECT_EQ(ExitCode(stations[0]), 0);
    EXPECT_EQ(ExitCode(stations[1]), 0);

    const std::vector<sSnLine> lines = SplitSnLines(ReadAll(file));
    ASSERT_EQ(lines.size(), 1u + 2 * kEach);
    int next[2] = {100000, 200000};   // each station's records in its own order
    for (size_t i = 1; i < lines.size(); ++i) {
        const int number = std::stoi(lines[i].text);
        const int station = number / 100000 - 1;
        ASSERT_TRUE(station == 0 || station == 1) << lines[i].text;
        EXPECT_EQ(number, next[station]++);
    }
    EXPECT_EQ(Entries(), 1u);
}

// The lock is the system's, on the open file: it goes with the program that
// held it, however that program ends, and never blocks the lab for good.
TEST_F(SerialNumberFileOnDisk, ALockGoesWithTheProgramThatHeldIt)
{
    const fs::path file = dir / "SN.txt";
    WriteAll(file, "KRV21A_SN_FILE\r\n");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = Spawn([&file, &ready] {
        cLockedRewrite held;
        if (!held.Lock(file.string(), kProductionFileMaxBytes, 0).empty())
            return 1;
        (void)!write(ready[1], "L", 1);
        pause();   // until killed, as a program that crashed with the file locked
        return 0;
    });
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);

    cLockedRewrite waiting;
    EXPECT_EQ(waiting.Lock(file.string(), kProductionFileMaxBytes, 300),
              "In use by another program (still locked after 1 s): " + file.string());
    kill(holder, SIGKILL);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(waiting.Lock(file.string(), kProductionFileMaxBytes, 300), "");
    EXPECT_EQ(waiting.Bytes(), "KRV21A_SN_FILE\r\n");
    waiting.Unlock();
    std::string error;
    EXPECT_EQ(AddSnRecords(file.string(), {"1;x"}, error), eReplaceEnd::Replaced) << error;
    close(ready[0]);
    close(ready[1]);
}

// Right before the first fuse is blown: the file must be the one the numbers
// were proposed from, as it was, and must already hold the records.
TEST_F(SerialNumberFileOnDisk, ARecordingStartsOnlyOnTheFileAsProposedAndEntersItsRecordsFirst)
{
    const std::string proposed = "KRV21A_SN_FILE\r\n" + Numbered(1190, 11);
    const std::vector<std::string> unconfirmed = {"1201;a;ZAP ERROR!!!!-" + std::string(40, 'x'),
                                                  "1202;b;ZAP ERROR!!!!-" + std::string(40, 'x')};
    const fs::path file = dir / "SN.txt";
    struct Case {
        const char* name;
        std::string onDisk;
        size_t sizeLimit;   // 0: none
        std::string problem;
    };
    const std::string path = file.string();
    const std::string changed = "The file has changed since the serial numbers were proposed from it: " + path
        + "\nPress \"Propose SN numbers \" again.";
    const Case cases[] = {
        {"as proposed", proposed, 0, ""},
        {"another station added records", proposed + Numbered(1201, 2), 0, changed},
        {"edited in between", proposed.substr(0, proposed.size() - 3) + "x\r\n", 0, changed},
        {"the other kind's file in its place", "KRV31A_SN_FILE\r\n", 0,
         "The file does not start with KRV21A_SN_FILE: " + path},
        {"no room for the records", proposed, proposed.size() + 60, "Cannot write " + path + ": File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        WriteAll(file, c.onDisk);

        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.sizeLimit) {
            rlimit small = saved;
            small.rlim_cur = c.sizeLimit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        cSnRecording recording;
        std::string problem = recording.Begin(path, false, proposed, 0);
        if (problem.empty())
            problem = recording.Enter(unconfirmed);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(Entries(), 1u) << "nothing is left beside the file";
        if (!problem.empty()) {
            EXPECT_EQ(ReadAll(file), c.onDisk) << "a refusal leaves the file as it was";
            cLockedRewrite other;
            EXPECT_EQ(other.Lock(path, kProductionFileMaxBytes, 0), "") << "and unlocked";
            continue;
        }

        // The records stand before the first fuse, and the file stays locked
        // until they have their outcome.
        EXPECT_EQ(ReadAll(file), proposed + unconfirmed[0] + "\r\n" + unconfirmed[1] + "\r\n");
        cLockedRewrite other;
        EXPECT_EQ(other.Lock(path, kProductionFileMaxBytes, 0).rfind("In use by another program", 0), 0u);
        const std::vector<std::string> outcome = {"1201;a;" + std::string(40, 'x'), unconfirmed[1]};
        ASSERT_EQ(recording.Settle(outcome), "");
        const std::string written = proposed + outcome[0] + "\r\n" + outcome[1] + "\r\n";
        EXPECT_EQ(ReadAll(file), written);
        EXPECT_EQ(recording.Bytes(), written);
        EXPECT_EQ(Entries(), 1u);
        EXPECT_EQ(other.Lock(path, kProductionFileMaxBytes, 0), "");
        EXPECT_EQ(other.Bytes(), written);
    }
}

// An editor that saves by a rename puts a new file in the locked one's place:
// records written after that would go into a file no name leads to. Nothing
// is written, and the recording says why.
TEST_F(SerialNumberFileOnDisk, AFilePutInItsPlaceMeanwhileTakesNoRecords)
{
    const fs::path file = dir / "SN.txt";
    const std::string proposed = "KRV21A_SN_FILE\r\n" + Numbered(1200, 1);
    const std::string saved = proposed + "edited\r\n";
    for (bool afterEnter : {false, true}) {
        SCOPED_TRACE(afterEnter ? "after the records were entered" : "before");
        fs::remove(file);
        WriteAll(file, proposed);
        cSnRecording recording;
        ASSERT_EQ(recording.Begin(file.string(), false, proposed, 0), "");
        if (afterEnter) {
            ASSERT_EQ(recording.Enter({"1201;a;ZAP ERROR!!!!-c"}), "");
        }
        WriteAll(dir / "saved.txt", saved);
        fs::rename(dir / "saved.txt", file);
        const std::string problem =
            afterEnter ? recording.Settle({"1201;a;c"}) : recording.Enter({"1201;a;ZAP ERROR!!!!-c"});
        EXPECT_EQ(problem, "Replaced by a program that did not wait for the lock: " + file.string());
        EXPECT_EQ(ReadAll(file), saved);
        EXPECT_EQ(Entries(), 1u);
    }
}

// Waiting for another station can be given up: the wait asks between its
// tries whether to go on.
TEST_F(SerialNumberFileOnDisk, TheWaitForAnotherStationCanBeGivenUp)
{
    const fs::path file = dir / "SN.txt";
    WriteAll(file, "KRV21A_SN_FILE\r\n");
    cLockedRewrite held;
    ASSERT_EQ(held.Lock(file.string(), kProductionFileMaxBytes, 0), "");

    int asked = 0;
    cSnRecording recording;
    EXPECT_EQ(recording.Begin(file.string(), false, "KRV21A_SN_FILE\r\n", 10000, [&asked] { return ++asked < 3; }),
              "The wait for another program was cancelled: " + file.string());
    EXPECT_EQ(asked, 3);

    held.Unlock();
    asked = 0;
    EXPECT_EQ(recording.Begin(file.string(), false, "KRV21A_SN_FILE\r\n", 10000, [&asked] { return ++asked < 3; }),
              "");
    EXPECT_EQ(asked, 0) << "a free file is taken at once";
}

// A proposal reads the file only while no station changes it: it waits for
// the station that holds it and reads what that station left. One that keeps
// it past the wait, or a wait given up, reads nothing and says whose lock it was.
TEST_F(SerialNumberFileOnDisk, AReadWaitsForTheStationThatHoldsTheFile)
{
    const fs::path file = dir / "SN.txt";
    const std::string proposed = "KRV21A_SN_FILE\r\n" + Numbered(1200, 1);
    WriteAll(file, proposed);
    cSnRecording zapping;
    ASSERT_EQ(zapping.Begin(file.string(), false, proposed, 0), "");
    ASSERT_EQ(zapping.Enter({"1201;a;ZAP ERROR!!!!-c"}), "");

    struct Case {
        const char* name;
        int waitMs;
        bool giveUp;
        std::string problem;
    };
    const Case cases[] = {
        {"held past the wait", 300, false, "In use by another program (still locked after 1 s): " + file.string()},
        {"the wait given up", 10000, true, "The wait for another program was cancelled: " + file.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "left over";
        bool lockedOut = false;
        int asked = 0;
        EXPECT_EQ(ReadUnderLock(file.string(), kProductionFileMaxBytes, c.waitMs,
                                [&] { return !(c.giveUp && ++asked == 3); }, bytes, lockedOut),
                  c.problem);
        EXPECT_TRUE(lockedOut);
        EXPECT_EQ(bytes, "");
    }

    // The station settles its records while the read waits.
    std::string bytes;
    bool lockedOut = true;
    int asked = 0;
    EXPECT_EQ(ReadUnderLock(file.string(), kProductionFileMaxBytes, 10000,
                            [&] {
                                if (++asked == 2) {
                                    EXPECT_EQ(zapping.Settle({"1201;a;c"}), "");
                                }
                                return true;
                            },
                            bytes, lockedOut),
              "");
    EXPECT_FALSE(lockedOut);
    EXPECT_EQ(bytes, proposed + "1201;a;c\r\n");

    // Nothing in the way but the file itself.
    EXPECT_EQ(ReadUnderLock((dir / "missing.txt").string(), kProductionFileMaxBytes, 0, nullptr, bytes, lockedOut),
              "Cannot find " + (dir / "missing.txt").string() + ": No such file or directory");
    EXPECT_FALSE(lockedOut);
}

namespace {

// The file states a crash, a kill or a power cut could leave at one write of
// the recording: the write cut off after any number of its bytes, and the
// write with only some of its pieces on the disk (a write that ends the file
// further leaves zero bytes where its pieces did not arrive).
void StatesOfAWrite(const std::string& before, const std::string& bytes, size_t offset,
                    const std::function<void(const std::string&)>& check)
{
    auto applied = [&](const std::function<bool(size_t)>& arrived) {
        std::string state = before;
        if (state.size() < offset + bytes.size())
            state.resize(offset + bytes.size(), '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            if (arrived(i))
                state[offset + i] = bytes[i];
        return state;
    };
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        std::string state = before;
        if (offset + cut > state.size())
            state.resize(offset + cut);
        state.replace(offset, cut, bytes, 0, cut);
        check(state);
    }
    constexpr size_t kPiece = 32;
    const size_t firstPiece = offset / kPiece;
    const size_t pieces = (offset + bytes.size() + kPiece - 1) / kPiece - firstPiece;
    if (pieces > 12)
        ADD_FAILURE() << "a write of " << bytes.size() << " bytes is more than this check takes apart";
    for (unsigned subset = 0; subset < (1u << std::min<size_t>(pieces, 12)); ++subset)
        check(applied([&](size_t i) { return (subset >> ((offset + i) / kPiece - firstPiece)) & 1; }));
}

// One change of a file between two flushes: bytes written at an offset, or
// the file cut to a length.
struct FileChange {
    bool cut;
    size_t at;   // the offset written at, or the length cut to
    std::string bytes;
};

// The file states a crash, a kill or a power cut could leave after the
// changes made since the last flush, which left the file `flushed`: the disk
// keeps those changes in any order, and any of them may be missing. Every
// order of every choice of them is tried, all but the last whole, the last
// in every state StatesOfAWrite takes apart.
void StatesBetweenFlushes(const std::string& flushed, const std::vector<FileChange>& changes,
                          const std::function<void(const std::string&)>& check)
{
    std::function<void(const std::string&, unsigned)> after = [&](const std::string& state, unsigned made) {
        check(state);
        for (size_t i = 0; i < changes.size(); ++i) {
            if (made & (1u << i))
                continue;
            const FileChange& change = changes[i];
            std::string next = state;
            if (change.cut) {
                next.resize(change.at, '\0');
            } else {
                StatesOfAWrite(state, change.bytes, change.at, check);
                if (next.size() < change.at + change.bytes.size())
                    next.resize(change.at + change.bytes.size(), '\0');
                next.replace(change.at, change.bytes.size(), change.bytes);
            }
            after(next, made | (1u << i));
        }
    };
    if (changes.size() > 4)
        ADD_FAILURE() << changes.size() << " changes between two flushes are more than this check takes apart";
    else
        after(flushed, 0);
}

// Set while a test watches every write and cut of the file system.
std::function<void(int fd, const std::string& bytes, off_t offset)>* g_beforeWrite = nullptr;
std::function<void(int fd, off_t length)>* g_beforeCut = nullptr;

} // namespace

extern "C" ssize_t pwrite(int fd, const void* data, size_t count, off_t offset)
{
    using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
    static const Pwrite real = reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, "pwrite"));
    if (g_beforeWrite)
        (*g_beforeWrite)(fd, std::string(static_cast<const char*>(data), count), offset);
    return real(fd, data, count, offset);
}

extern "C" int ftruncate(int fd, off_t length)
{
    using Ftruncate = int (*)(int, off_t);
    static const Ftruncate real = reinterpret_cast<Ftruncate>(dlsym(RTLD_NEXT, "ftruncate"));
    if (g_beforeCut)
        (*g_beforeCut)(fd, length);
    return real(fd, length);
}

// Wherever a station stops while it records a zapping, the file never makes
// the next proposal give out a number that may be in a chip: before the
// records are entered, and while they are, nothing is burned yet, and the
// proposal may not go back below what the file held; once a fuse may be
// blown (the records entered), it comes after every number recorded. Where it
// cannot tell, it proposes nothing: a line that starts with the held-back
// byte holds no serial number. Only a flush orders the writes: of those made
// between two flushes, the disk may keep any, in any order.
TEST_F(SerialNumberFileOnDisk, NoCutOfTheRecordingGivesANumberOutAgain)
{
    const std::string tail = ";2020-09-30 - 14:05:09;KRV-21A;253;Qzd;QVR;";
    struct Case {
        const char* name;
        std::string old;
        std::vector<uint32_t> numbers;
        std::vector<bool> confirmed;
        std::string comment;
    };
    std::vector<Case> cases;
    for (const std::string& old : {"KRV21A_SN_FILE\r\n" + Numbered(1190, 11), "KRV21A_SN_FILE\r\n" + Numbered(1, 9)
                                                                                   + "1200;x"}) {
        for (const std::vector<bool>& confirmed : std::vector<std::vector<bool>>{
                 {true, true}, {true, false}, {false, true}, {false, false}}) {
            for (const std::string& comment : {std::string(), std::string("No comment"), std::string("12 34")})
                cases.push_back({"pair", old, {1201, 1202}, confirmed, comment});
        }
        cases.push_back({"one sensor", old, {1201}, {true}, "7"});
    }
    // Another length of the old file moves every write across the pieces.
    for (size_t pad = 1; pad < 32; pad += 5)
        cases.push_back({"padded", "KRV21A_SN_FILE\r\n" + std::string(pad, 'p') + "\r\n" + Numbered(1200, 1),
                         {1201, 1202}, {true, true}, ""});

    const fs::path file = dir / "SN.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.old.size()) + " bytes, comment '" + c.comment
                     + "', confirmed " + testing::PrintToString(c.confirmed));
        fs::remove(file);
        WriteAll(file, c.old);
        std::vector<std::string> unconfirmed, outcome;
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            const std::string head = std::to_string(c.numbers[i]) + tail;
            unconfirmed.push_back(head + kZapErrorMark + c.comment);
            outcome.push_back(head + (c.confirmed[i] ? "" : kZapErrorMark) + c.comment);
        }

        int64_t floor = 1200;   // the proposal may not give out this number or one below it
        int states = 0;
        // The file as the station left it, and as the technician leaves it
        // after deleting the lines that start with the held-back byte.
        auto check = [&](const std::string& state) {
            ++states;
            std::vector<sSnLine> kept;
            for (const sSnLine& line : SplitSnLines(state))
                if (line.text.empty() || line.text[0] != kSnHeldBack)
                    kept.push_back(line);
            for (bool cleared : {false, true}) {
                const sSnProposal next = ProposeSerials(cleared ? kept : SplitSnLines(state), false, kBoth);
                if (next.result == eSnProposal::Proposed && next.proposed[0] <= floor)
                    ADD_FAILURE() << "a cut leaves " << testing::PrintToString(state.substr(c.old.size() - 10))
                                  << (cleared ? ", cleared of held-back lines," : "") << " which proposes "
                                  << next.proposed[0];
            }
        };
        std::string flushed = c.old;
        std::vector<FileChange> changes;
        std::function<void(int, const std::string&, off_t)> beforeWrite =
            [&](int, const std::string& bytes, off_t offset) {
                changes.push_back({false, static_cast<size_t>(offset), bytes});
            };
        std::function<void(int, off_t)> beforeCut = [&](int, off_t length) {
            changes.push_back({true, static_cast<size_t>(length), std::string()});
        };
        auto closeFlush = [&] {
            StatesBetweenFlushes(flushed, changes, check);
            changes.clear();
            flushed = ReadAll(file);
        };
        std::function<int(int)> onFlush = [&](int) {
            closeFlush();
            return 0;
        };
        g_beforeWrite = &beforeWrite;
        g_beforeCut = &beforeCut;
        g_onFlush = &onFlush;
        cSnRecording recording;
        std::string problem = recording.Begin(file.string(), false, c.old, 0);
        if (problem.empty())
            problem = recording.Enter(unconfirmed);
        closeFlush();
        floor = c.numbers.back();   // from here on a fuse may be blown
        if (problem.empty())
            problem = recording.Settle(outcome);
        closeFlush();
        g_beforeWrite = nullptr;
        g_beforeCut = nullptr;
        g_onFlush = nullptr;

        ASSERT_EQ(problem, "");
        EXPECT_GT(states, 100) << "the writes were watched";
        EXPECT_EQ(ReadAll(file), AppendSnRecords(c.old, outcome));
        EXPECT_EQ(Entries(), 1u);
    }
}
