/*
 * Tests the production log: file names, headers, main and compensated lines, the time stamp,
 * appending to a file, and the mean of reference minus sensor frequency. Each line builder takes
 * records, register images and settings and returns one tab-separated string with no line end.
 * AppendLogLine adds the CRLF and creates the file on its first call. The append tests use the dir
 * member of TempFolderTest for their paths, so each one starts with an empty folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "production/LogFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// std::getline drops the empty field after a final tab, so the check below puts it back. For
// "a\tb\t" getline gives "a" and "b", and the extra push makes three fields. An empty line gives
// no fields.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    if (!line.empty() && line.back() == '\t')
        fields.push_back("");
    return fields;
}

class LogAppend : public TempFolderTest {};

} // namespace

TEST(LogFileNames, AreTextSuffixUnderscoreSerialAndCompensatedVariant)
{
    struct Case {
        const char* text;
        const char* suffix;
        uint32_t    serial;
        const char* main;
    };
    // The main name is text, then suffix, then an underscore and the serial. With an empty suffix
    // "Lot 7" and 42 give "Lot 7_42", and empty text leaves "_21A_0" starting with the suffix's
    // underscore.
    const Case cases[] = {
        {"KRV", "_21A", 1200, "KRV_21A_1200"},
        {"KRV", "_31A", 16777215, "KRV_31A_16777215"},
        {"", "_21A", 0, "_21A_0"},
        {"Lot 7", "", 42, "Lot 7_42"},
    };
    for (const Case& c : cases) {
        const sLogFileNames names = MakeLogFileNames(c.text, c.suffix, c.serial);
        EXPECT_EQ(names.main, c.main);
        EXPECT_EQ(names.compensated, std::string(c.main) + "_COMPENSATED");
    }
}

TEST(LogHeaders, NameEveryColumnOnceEachFollowedByATab)
{
    // These are the five register columns 0x0B to 0x0F, then the record columns. The block is
    // written once per sensor.
    const std::string sensorNames =
        "0x0B\t0x0C\t0x0D\t0x0E\t0x0F\tTARG\tTHRES\tTEMP\tFSENS\tFREF\tRCHEV\tRCHCNT\tSN\tSOCKET\t";
    EXPECT_EQ(MainLogHeader(), sensorNames + sensorNames + "TGATE\tFCK\tPROC\t");

    const std::string compNames = "TEMP\tRADS\tRADS_AVG\tRADS_OFFSET\tHZ/RAD\tSN\t";
    EXPECT_EQ(CompensatedLogHeader(), compNames + compNames + "S0_S1_AVG\t");

    for (const std::string& header : {MainLogHeader(), CompensatedLogHeader()}) {
        EXPECT_EQ(header.back(), '\t');
        EXPECT_EQ(header.find("\t\t"), std::string::npos);
        EXPECT_EQ(header.find('\n'), std::string::npos);
    }
    // 14 names per sensor, twice, plus TGATE, FCK and PROC make 31. The final tab adds one empty
    // field, hence the +1. The compensated header has 6 names twice plus S0_S1_AVG, which makes
    // 13.
    EXPECT_EQ(SplitTabs(MainLogHeader()).size(), 31u + 1u);
    EXPECT_EQ(SplitTabs(CompensatedLogHeader()).size(), 13u + 1u);
}

// Record values in, exact lines out: register sources, the chip identity in the
// high byte of 0x0F, widths and rounding, text as typed, the stamp untouched.
TEST(LogLines, MainLineFromRecordsImagesAndSettings)
{
    struct Case {
        const char*  name;
        sSensor      sensors[kSensorCount];
        sRegImage    images[kSensorCount];
        sLogSettings settings;
        std::string  expected;
    };
    // The fields not set below are the ones the expected lines show as zero, as in sensor 1 of the
    // first case.
    std::vector<Case> cases(2);

    Case& pair = cases[0];
    pair.name = "KRV-21A pair, sensor 1 in its start state";
    pair.sensors[0].chipId = 0x02;
    pair.sensors[0].tempRaw = 117;
    pair.sensors[0].fsens = 41234.4;
    pair.sensors[0].fref = 48765.6;
    pair.sensors[0].rchev = 1;
    pair.sensors[0].rchcnt = 3;
    pair.sensors[0].serialNumber = 1200;
    pair.sensors[0].socketNumber = 253;
    pair.sensors[0].populated = 1;
    pair.sensors[1].serialNumber = 1201;
    pair.sensors[1].socketNumber = 253;
    pair.images[0][0x09] = 200;
    pair.images[0][0x0A] = 150;
    pair.images[0][0x0B] = 0x34;
    pair.images[0][0x0C] = 0x21;
    pair.images[0][0x0D] = 0x41;
    pair.images[0][0x0E] = 0x01;
    pair.images[0][0x0F] = 0x00;
    pair.images[0][0x13] = 0x7F;   // the live register is not what the log shows
    pair.settings = {250, "32.768", 6};
    // Registers 0x0B to 0x0E print in decimal (0x34 is 52, 0x21 is 33). The 0x0F column is chipId
    // << 8 | image byte: 0x02 << 8 | 0x00 gives 512. TARG and THRES come from image registers 0x09
    // and 0x0A, and TEMP from tempRaw. Frequencies are rounded into six characters, so 41234.4
    // gives " 41234" and 48765.6 gives " 48766".
    pair.expected = "52\t33\t65\t1\t512\t200\t150\t117\t 41234\t 48766\t1\t3\t1200\t253\t"
                    "0\t0\t0\t0\t0\t0\t0\t0\t     0\t     0\t0\t0\t1201\t253\t"
                    "250\t32.768\t6\tSTAMP";

    Case& wide = cases[1];
    wide.name = "KRV-31A extremes, unpopulated sensor 1 still written";
    wide.sensors[0].chipId = 0x83;
    wide.sensors[0].tempRaw = 255;
    wide.sensors[0].fsens = 1234567.0;
    wide.sensors[0].fref = 99.7;
    wide.sensors[0].rchcnt = 127;
    wide.sensors[0].serialNumber = 0xFFFFFF;
    wide.sensors[0].populated = 1;
    wide.sensors[1].chipId = 0x81;
    wide.sensors[1].fsens = -3.2;
    wide.sensors[1].fref = 107999.5001;
    wide.sensors[1].serialNumber = 7;
    wide.images[0][0x0F] = 0xFF;
    for (int r = 0x09; r <= 0x0E; ++r)
        wide.images[0][r] = 0xFF;
    wide.images[1][0x0F] = 0x01;
    wide.settings = {2000, "32 .768 kHz", 0};
    // 0x83 << 8 | 0xFF is 33791, and sensor 1's 0x81 << 8 | 0x01 is 33025. A value wider than six
    // characters (1234567) is written in full. 99.7 rounds to "   100", -3.2 to "    -3" and
    // 107999.5001 to 108000. The settings text keeps its blanks.
    wide.expected = "255\t255\t255\t255\t33791\t255\t255\t255\t1234567\t   100\t0\t127\t16777215\t0\t"
                    "0\t0\t0\t0\t33025\t0\t0\t0\t    -3\t108000\t0\t0\t7\t0\t"
                    "2000\t32 .768 kHz\t0\tSTAMP";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = MainLogLine(c.sensors, c.images, c.settings, "STAMP");
        EXPECT_EQ(line, c.expected);
        const auto fields = SplitTabs(line);
        ASSERT_EQ(fields.size(), 32u);
        EXPECT_EQ(fields.back(), "STAMP");
    }
}

TEST(LogLines, CompensatedLineSubtractsTheZeroOffsetAndEndsWithTheAverage)
{
    sSensor sensors[kSensorCount] = {};
    sensors[0].temp = 25;
    sensors[0].rads = 12.5;
    sensors[0].radsAvg = 12.0;
    sensors[0].radsOffset = 2.25;
    sensors[0].hzPerRad = 3.1;
    sensors[0].serialNumber = 1200;
    sensors[1].temp = -5;
    sensors[1].rads = -0.0000004;
    sensors[1].radsOffset = -1.5;
    sensors[1].serialNumber = 1201;

    const std::string line = CompensatedLogLine(sensors, 6543.21, "STAMP");
    // RADS and RADS_AVG have radsOffset subtracted: 12.5 - 2.25 = 10.25 and 12.0 - 2.25 = 9.75.
    // For sensor 1, -0.0000004 + 1.5 prints as 1.500000 at six decimals. The offset itself and the
    // pair average are printed unchanged.
    EXPECT_EQ(line, "25\t10.250000\t9.750000\t2.250000\t3.100000\t1200\t"
                    "-5\t1.500000\t1.500000\t-1.500000\t0.000000\t1201\t"
                    "6543.210000\tSTAMP");
    const auto fields = SplitTabs(line);
    ASSERT_EQ(fields.size(), 14u);
    EXPECT_EQ(fields.back(), "STAMP");
}

TEST(LogTimeStamp, CtimeFormThenSignedSecondsWithNoSeparator)
{
    struct Case {
        std::time_t instant;
        const char* expected;
    };
    // The date is the ctime form without its newline, followed directly by the seconds as a signed
    // 32-bit count. 0 gives "...1970" then "0", and 2147483648 becomes -2147483648.
    const Case cases[] = {
        {1601467200, "Wed Sep 30 12:00:00 20201601467200"},
        {1614582309, "Mon Mar  1 07:05:09 20211614582309"},   // day padded with a blank
        {0, "Thu Jan  1 00:00:00 19700"},
        {2147483647, "Tue Jan 19 03:14:07 20382147483647"},
        {2147483648, "Tue Jan 19 03:14:08 2038-2147483648"},   // the 32-bit count wraps
    };
    for (const Case& c : cases) {
        const std::string stamp = LogTimeStamp(c.instant, UtcTimeOf(c.instant));
        EXPECT_EQ(stamp, c.expected);
        EXPECT_EQ(stamp.find('\t'), std::string::npos);
    }
}

TEST(LogTimeStamp, DateFollowsTheLocalZoneButSecondsStayUniversal)
{
    const char* oldTz = std::getenv("TZ");
    // The value is copied, because setenv may invalidate the pointer getenv returned.
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // tzset makes the C library read the new TZ before LocalTimeOf converts.
    tzset();
    const std::string stamp = LogTimeStamp(1601467200, LocalTimeOf(1601467200));
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // TZ is restored before the check so the zone does not stay set for later tests. 1601467200 is
    // 12:00 UTC, which is 14:00 in the CEST rule, while the seconds stay unchanged.
    tzset();
    EXPECT_EQ(stamp, "Wed Sep 30 14:00:00 20201601467200");
}

// A log that may be appended to but not read still exists: it must not get a
// second header in the middle of its lines.
TEST_F(LogAppend, AnUnreadableLogStillExists)
{
    const std::string path = (dir / "KRV_21A_1200").string();
    ASSERT_TRUE(AppendLogLine(path, "HEAD\t"));
    // With only the owner write bit, the file cannot be opened for reading. LogFileExists must
    // still report it, and appending must still work.
    fs::permissions(path, fs::perms::owner_write);
    EXPECT_TRUE(LogFileExists(path));
    EXPECT_TRUE(AppendLogLine(path, "1\t2\tSTAMP"));
    // Read permission is given back so ReadAll can check that exactly one header line is there.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadAll(path), "HEAD\t\r\n1\t2\tSTAMP\r\n");
}

TEST_F(LogAppend, AppendCreatesThenAppendsWithCrLf)
{
    const std::string path = (dir / "KRV_21A_1200").string();
    EXPECT_FALSE(LogFileExists(path));
    ASSERT_TRUE(AppendLogLine(path, "HEAD\t"));
    EXPECT_TRUE(LogFileExists(path));
    ASSERT_TRUE(AppendLogLine(path, "1\t2\tSTAMP"));
    ASSERT_TRUE(AppendLogLine(path, "3\t4\tSTAMP"));
    EXPECT_EQ(ReadAll(path), "HEAD\t\r\n1\t2\tSTAMP\r\n3\t4\tSTAMP\r\n");
}

TEST_F(LogAppend, AppendToAnUnwritablePlaceFailsWithoutCreatingAnything)
{
    // A missing parent folder makes the append fail, and the folder is not created along the way.
    const std::string inMissingFolder = (dir / "missing" / "KRV_21A_1200").string();
    EXPECT_FALSE(AppendLogLine(inMissingFolder, "line"));
    EXPECT_FALSE(fs::exists(dir / "missing"));

    // A directory standing at the log's path also makes the append fail.
    fs::create_directory(dir / "KRV_21A_1200_COMPENSATED");
    EXPECT_FALSE(AppendLogLine((dir / "KRV_21A_1200_COMPENSATED").string(), "line"));

    EXPECT_FALSE(AppendLogLine("", "line"));
}

TEST(SensorPairAverage, MeanOfReferenceMinusSensorOverPopulatedRecords)
{
    struct Case {
        const char* name;
        bool        populated0, populated1;
        double      expected;
    };
    // Sensor 0: 50000 - 42000 = 8000; sensor 1: 49000 - 52000 = -3000.
    const Case cases[] = {
        {"none populated", false, false, 0.0},
        {"sensor 0 only", true, false, 8000.0},
        {"sensor 1 only", false, true, -3000.0},
        {"both", true, true, 2500.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sSensor sensors[kSensorCount] = {};
        sensors[0].fref = 50000.0;
        sensors[0].fsens = 42000.0;
        sensors[0].populated = c.populated0;
        sensors[1].fref = 49000.0;
        sensors[1].fsens = 52000.0;
        sensors[1].populated = c.populated1;
        EXPECT_DOUBLE_EQ(MeanReferenceMinusSensor(sensors, kSensorCount), c.expected);
    }
}
