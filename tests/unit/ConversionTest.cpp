/*
 * Exercises the per-sensor conversion steps. DecodeRegisters fills an sSensor from a register
 * image and the sensor kind, and SetPlainResults derives the uncompensated results.
 * CompensateSensor applies linear or lookup-table compensation, and UpdateAverage runs the moving
 * average. RunTick chains these steps in the tick's order, calling CompensateSensor only when
 * compensationOn is set. The lookup-table tests call LutCompensate directly on tables whose x
 * values descend and check the hit row, the interpolated reference, the range flags and the
 * quality; another test sweeps extreme inputs to show that no result is NaN or infinite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "frame/Conversion.h"

namespace {

using RegValues = std::initializer_list<std::pair<int, uint8_t>>;

// Registers not listed stay zero because the image is value-initialised; a later pair with the
// same address overwrites an earlier one.
sRegImage Image(RegValues values)
{
    sRegImage image{};
    for (const auto& [address, value] : values)
        image[address] = value;
    return image;
}

// 50000 reference counts and 40000 sensor counts, KRV-21A signatures, neither valid.
sRegImage CountsImage()
{
    // 50000 is 0x00C350, so 0x50 and 0xC3 go to registers 3 and 4 and register 5 carries zero in
    // its two low counter bits. 40000 is 0x009C40, split the same way over registers 6, 7 and 8.
    return Image({{0x03, 0x50}, {0x04, 0xC3}, {0x05, 0x50},
                  {0x06, 0x40}, {0x07, 0x9C}, {0x08, 0xA0}});
}

sLutTable Table(const std::vector<sLutRow>& rows)
{
    // The table stores a pointer into the vector without copying the rows, so the vector must
    // outlive every use of the table. 10 and 70 are the low and high ends that LutExpectedTemp
    // spreads over the rows.
    return {rows.data(), static_cast<int32_t>(rows.size()), 10, 70};
}

// x = 100, 90, ..., 40 and y = 2x, in column 0.
std::vector<sLutRow> SevenRows()
{
    std::vector<sLutRow> rows;
    // The slope is 2 everywhere, so every segment and edge line gives 2 × fref; for example, 85
    // gives 170.
    for (int x = 100; x >= 40; x -= 10)
        rows.push_back({{double(x), 0.0}, {2.0 * x, 0.0}});
    return rows;
}

// One sensor's part of a reading tick, in the tick's order.
void RunTick(sSensor& rec, const sRegImage& image, uint8_t kind, const sCompensationInputs& in,
             const sLutTable& table, bool restart, int window)
{
    DecodeRegisters(image, kind, rec);
    SetPlainResults(rec);
    if (rec.compensationOn)
        CompensateSensor(rec, in, table, 0);
    // restart and window come straight from the caller, and the sensitivity comes from the
    // compensation inputs.
    UpdateAverage(rec, restart, window, in.sensitivity);
}

} // namespace

TEST(Conversion, DecodesRegistersPerKind)
{
    struct Case {
        const char* name;
        uint8_t kind;
        RegValues regs;
        double gateMs;
        double refCounts, fref;
        uint8_t refOverflow, refValid, refSigError, sensSigError;
        uint8_t rchcnt, rchev, chargeRequest;
    };
    // fref is refCounts scaled to one second: 50000 counts over 500 ms give 100000 Hz, and a zero
    // gate gives 0. The 18-bit case shows that register 5 adds only its two low bits above
    // registers 3 and 4: 0xFF, 0xFF and 0x57 make 0x3FFFF, which is 262143. Register 1 = 0xC5
    // yields rchcnt 5 on the KRV-21A but 0x45 on the KRV-31A.
    const Case cases[] = {
        {"21A 50000 counts at 1000 ms", SENSOR_KRV21A, {{3, 0x50}, {4, 0xC3}, {5, 0x50}, {8, 0xA0}},
         1000, 50000, 50000, 0, 0, 0, 0, 0, 0, 0},
        {"21A same counts at 500 ms", SENSOR_KRV21A, {{3, 0x50}, {4, 0xC3}, {5, 0x50}, {8, 0xA0}},
         500, 50000, 100000, 0, 0, 0, 0, 0, 0, 0},
        {"21A 0x5C: valid, overflow, no high bits", SENSOR_KRV21A, {{5, 0x5C}, {8, 0xA0}},
         1000, 0, 0, 1, 1, 0, 0, 0, 0, 0},
        {"18-bit counter takes the two low bits", SENSOR_KRV21A,
         {{3, 0xFF}, {4, 0xFF}, {5, 0x57}, {8, 0xA0}},
         1000, 262143, 262143, 1, 0, 0, 0, 0, 0, 0},
        {"21A reference signature 0x4", SENSOR_KRV21A, {{5, 0x40}, {8, 0xA0}},
         1000, 0, 0, 0, 0, 1, 0, 0, 0, 0},
        {"31A reference signature 0x4", SENSOR_KRV31A, {{5, 0x40}, {8, 0xA0}},
         1000, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"21A sensor signature 0x0", SENSOR_KRV21A, {{5, 0x50}},
         1000, 0, 0, 0, 0, 0, 1, 0, 0, 0},
        {"31A signatures 0x0", SENSOR_KRV31A, {}, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"21A register 1 = 0xC5", SENSOR_KRV21A, {{1, 0xC5}, {5, 0x50}, {8, 0xA0}},
         1000, 0, 0, 0, 0, 0, 0, 5, 1, 1},
        {"31A register 1 = 0xC5", SENSOR_KRV31A, {{1, 0xC5}},
         1000, 0, 0, 0, 0, 0, 0, 0x45, 1, 1},
        {"no gate time yet gives 0 Hz", SENSOR_KRV21A, {{3, 0x50}, {4, 0xC3}, {5, 0x50}, {8, 0xA0}},
         0, 50000, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sSensor rec{};
        rec.gateMs = c.gateMs;
        DecodeRegisters(Image(c.regs), c.kind, rec);
        EXPECT_EQ(rec.refCounts, c.refCounts);
        EXPECT_EQ(rec.fref, c.fref);
        EXPECT_EQ(rec.refOverflow, c.refOverflow);
        EXPECT_EQ(rec.refCountValid, c.refValid);
        EXPECT_EQ(rec.refSignatureError, c.refSigError);
        EXPECT_EQ(rec.sensSignatureError, c.sensSigError);
        EXPECT_EQ(rec.rchcnt, c.rchcnt);
        EXPECT_EQ(rec.rchev, c.rchev);
        EXPECT_EQ(rec.chargeRequest, c.chargeRequest);
    }
}

TEST(Conversion, DecodesSensorCounterAndIdentity)
{
    sSensor rec{};
    rec.gateMs = 250;
    // The sensor counter is built from 0x10, 0x27 and the two low bits of 0xAD, giving 0x12710,
    // and a 250 ms gate makes fsens four times that. Registers 0x10 to 0x12 hold the serial low
    // byte first, giving 0x123456.
    const sRegImage image = Image({{0x00, 0xC8}, {0x06, 0x10}, {0x07, 0x27}, {0x08, 0xAD},
                                   {0x09, 0x7F}, {0x0A, 0x40}, {0x0E, 0x41}, {0x10, 0x56},
                                   {0x11, 0x34}, {0x12, 0x12}, {0x13, 0x81}});
    DecodeRegisters(image, SENSOR_KRV21A, rec);
    EXPECT_EQ(rec.sensCounts, 0x12710);
    EXPECT_EQ(rec.fsens, 0x12710 * 4.0);
    EXPECT_EQ(rec.sensOverflow, 1);
    EXPECT_EQ(rec.sensCountValid, 1);
    EXPECT_EQ(rec.sensSignatureError, 0);
    EXPECT_EQ(rec.tempRaw, 200);
    EXPECT_EQ(rec.serialNumber, 0x123456u);
    EXPECT_EQ(rec.chipId, 0x81);
    EXPECT_EQ(rec.target, 0x7F);
    EXPECT_EQ(rec.threshold, 0x40);
    EXPECT_EQ(rec.externalGate, 1);
}

TEST(Conversion, ResultFieldsFollowTheCompensationAndAveragingFlags)
{
    // fref 50000, fsens 40000; linear b = 300; S = 100; zero offset 2; the
    // average (window 3) continues from a state of 9000.
    struct Case {
        uint8_t compensation, averaging;
        double diff, rads, radsAvg, tid;
    };
    // Tracing the last row: linear b 300 gives diff 50300 − 40000 = 10300 and rads 10300 / 100 =
    // 103. The average moves from 9000 by a quarter of the gap, 9000 + 1300 / 4 = 9325, so radsAvg
    // is 93.25, and tid, less the offset 2, is 91.25. Without compensation, tid follows the plain
    // averaged diff, 9000 + 1000 / 4 = 9250, and no offset is taken.
    const Case cases[] = {
        {0, 0, 10000, 10000, 10000, 10000},
        {0, 1, 10000, 10000, 10000, 9250},
        {1, 0, 10300, 103, 10000, 101},
        {1, 1, 10300, 103, 93.25, 91.25},
    };
    const sCompensationInputs in{kCompensationLinear, 1.0, 300.0, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "compensation " << int(c.compensation)
                                        << ", averaging " << int(c.averaging));
        sSensor rec{};
        rec.gateMs = 1000;
        rec.compensationOn = c.compensation;
        rec.averagingOn = c.averaging;
        rec.radsOffset = 2;
        // With averageStarted set and restart false, UpdateAverage continues from diffAvgState
        // instead of reseeding it.
        rec.averageStarted = 1;
        rec.diffAvgState = 9000;
        RunTick(rec, CountsImage(), SENSOR_KRV21A, in, Table({}), false, 3);
        EXPECT_DOUBLE_EQ(rec.diff, c.diff);
        EXPECT_DOUBLE_EQ(rec.rads, c.rads);
        EXPECT_DOUBLE_EQ(rec.radsAvg, c.radsAvg);
        EXPECT_DOUBLE_EQ(rec.tid, c.tid);
        EXPECT_EQ(rec.frefPlot, 50000);
        EXPECT_EQ(rec.fsensPlot, 40000);
    }
}

TEST(Conversion, TemperatureTakesTheOffsetOnlyWhenEnabled)
{
    sSensor rec{};
    rec.tempRaw = 30;
    rec.tempOffset = 45;
    // tempRaw 30 with an offset of 45 reads 30 until tempOffsetOn is set, and then 30 − 45 = −15.
    SetPlainResults(rec);
    EXPECT_EQ(rec.temp, 30);
    rec.tempOffsetOn = 1;
    SetPlainResults(rec);
    EXPECT_EQ(rec.temp, -15);
}

// A curved table, so that every segment and both edge lines give different answers.
TEST(Conversion, LookupTableHitRowLinesAndFlags)
{
    // x = 100, 90, ..., 40 and y = x * x / 10: 1000, 810, 640, 490, 360, 250, 160.
    std::vector<sLutRow> rows;
    for (int x = 100; x >= 40; x -= 10)
        rows.push_back({{double(x), 0.0}, {x * x / 10.0, 0.0}});
    struct Case {
        const char* where;
        double fref;
        uint8_t hit;
        double frefComp;
        uint8_t outOfRange, overflow, underflow;
    };
    // hit is the last row whose x is at or above fref, or row 0 above the table, so 85 hits row 1
    // (x 90). Above the top, the line through rows 0 and 5 has slope 750 / 50 = 15, giving 1000 +
    // 5 × 15 = 1075 with the underflow flag. At or below the last row, the line through rows 1 and
    // 6 has slope 650 / 50 = 13, so 35 gives 160 − 65 = 95 with the overflow flag.
    const Case cases[] = {
        {"above the top row: line through rows 0 and 5", 105, 0, 1075, 1, 0, 1},
        {"on the top row", 100, 0, 1000, 0, 0, 0},
        {"between rows 1 and 0", 95, 0, 905, 0, 0, 0},
        {"on row 1", 90, 1, 810, 0, 0, 0},
        {"between rows 2 and 1", 85, 1, 725, 0, 0, 0},
        {"on row 5", 50, 5, 250, 0, 0, 0},
        {"between rows 6 and 5", 45, 5, 205, 0, 0, 0},
        {"on the last row: line through rows 1 and 6", 40, 6, 160, 1, 1, 0},
        {"below the last row", 35, 6, 95, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const sLutResult r = LutCompensate(Table(rows), 0, c.fref, 25);
        EXPECT_EQ(r.hit, c.hit);
        EXPECT_DOUBLE_EQ(r.frefComp, c.frefComp);
        EXPECT_EQ(r.outOfRange, c.outOfRange);
        EXPECT_EQ(r.overflow, c.overflow);
        EXPECT_EQ(r.underflow, c.underflow);
    }
}

TEST(Conversion, LookupTableUsesTheSensorsColumn)
{
    std::vector<sLutRow> rows = SevenRows();
    for (sLutRow& row : rows) {
        row.x[1] = row.x[0] * 10;
        row.y[1] = row.x[0] * 10 + 1;
    }
    // Column 1 holds x values 900, 800 and so on, with y one higher. 850 therefore lies between
    // rows 1 and 2 and interpolates to 851.
    const sLutResult r = LutCompensate(Table(rows), 1, 850, 25);
    EXPECT_EQ(r.hit, 1);
    EXPECT_DOUBLE_EQ(r.frefComp, 851);
}

TEST(Conversion, ExpectedTemperatureAndQuality)
{
    // The expected temperature is low + (high − low) × hit / rows in integer arithmetic: 10 + 60 ×
    // 1 / 7 = 18. Quality is 100 minus the distance to the measured 25, so 100 − 7 = 93.
    EXPECT_EQ(LutExpectedTemp(10, 70, 1, 7), 18);
    EXPECT_EQ(LutQuality(25, 18), 93);
    const sLutResult r = LutCompensate(Table(SevenRows()), 0, 85, 25);
    EXPECT_EQ(r.quality, 93);
    EXPECT_EQ(r.hit, 1);

    // Quality keeps only its low byte: 100 - 182 = -82.
    EXPECT_EQ(LutQuality(200, 18), 174);
    // A range given upside down wraps in unsigned arithmetic: (10 - 70) * 1 / 7
    // as unsigned is 613566748.
    EXPECT_EQ(LutExpectedTemp(70, 10, 1, 7), 613566818);
    EXPECT_EQ(LutQuality(25, 613566818), 27);
    // Without rows the table stands for the low end of its range.
    EXPECT_EQ(LutExpectedTemp(10, 70, 0, 0), 10);
}

TEST(Conversion, ShortTablesAndEqualXStayFinite)
{
    auto row = [](double x, double y) { return sLutRow{{x, 0.0}, {y, 0.0}}; };
    struct Case {
        const char* name;
        std::vector<sLutRow> rows;
        double fref;
        double frefComp;
        uint8_t outOfRange, overflow, underflow;
        uint8_t quality;
    };
    // Quality follows the hit row. Below the three-row table, hit is row 2, giving 10 + 60 × 2 / 3
    // = 50 and a quality of 75; inside, hit is row 1 (30 and 95); with no rows or above the table,
    // the low end 10 gives 85. With fewer than two rows, fref passes through unchanged but is
    // flagged out of range. When the edge line would need two rows of equal x, the result falls
    // back to the y of the edge row on that side.
    const Case cases[] = {
        {"no rows", {}, 50000, 50000, 1, 0, 0, 85},
        {"one row", {row(40000, 50000)}, 50000, 50000, 1, 0, 0, 85},
        {"three rows, below the table", {row(100, 200), row(80, 160), row(60, 120)}, 50, 100,
         1, 1, 0, 75},
        {"three rows, above the table", {row(100, 200), row(80, 160), row(60, 120)}, 110, 220,
         1, 0, 1, 85},
        {"three rows, inside", {row(100, 200), row(80, 160), row(60, 120)}, 70, 140, 0, 0, 0, 95},
        {"two rows of equal x, above", {row(80, 10), row(80, 20)}, 90, 10, 1, 0, 1, 85},
        {"two rows of equal x, below", {row(80, 10), row(80, 20)}, 70, 20, 1, 1, 0, 85},
        {"edge rows of equal x", {row(80, 1), row(80, 2), row(80, 3), row(80, 4), row(80, 5),
                                  row(80, 6), row(80, 7)},
         70, 7, 1, 1, 0, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sLutTable table = Table(c.rows);
        const sLutResult r = LutCompensate(table, 0, c.fref, 25);
        EXPECT_DOUBLE_EQ(r.frefComp, c.frefComp);
        EXPECT_EQ(r.outOfRange, c.outOfRange);
        EXPECT_EQ(r.overflow, c.overflow);
        EXPECT_EQ(r.underflow, c.underflow);
        EXPECT_EQ(r.quality, c.quality);
    }
}

TEST(Conversion, CompensationNeverYieldsNanOrInfinity)
{
    auto row = [](double x, double y) { return sLutRow{{x, x}, {y, y}}; };
    // The shapes cover no rows, one row, equal x at the edges, and y values near the double limit
    // whose differences overflow to infinity.
    const std::vector<std::vector<sLutRow>> tables = {
        {},
        {row(1, 1)},
        {row(5, 1), row(5, 2)},
        {row(5, 1), row(5, 2), row(5, 3), row(5, 4), row(5, 5), row(5, 6), row(5, 7)},
        {row(1e308, -1e308), row(-1e308, 1e308)},
        {row(100, 1e308), row(99.999999, -1e308), row(50, 0)},
    };
    // 99.9999995 lies between x values 100 and 99.999999, where the segment slope is extreme.
    const double frefs[] = {0, 3, 5, 7, 50, 99.9999995, 1e6};
    // Mode −1 selects no compensation, and the linear rows multiply or add values near the double
    // limit.
    const sCompensationInputs modes[] = {
        {kCompensationLut, 1, 0, 1},
        {kCompensationLinear, 1e308, 1e308, 1},
        {kCompensationLinear, -1e308, 0, 1},
        {-1, 0, 0, 1},
    };
    for (const auto& rows : tables) {
        for (double fref : frefs) {
            for (const sCompensationInputs& in : modes) {
                SCOPED_TRACE(testing::Message() << rows.size() << " rows, fref " << fref
                                                << ", mode " << in.mode);
                sSensor rec{};
                rec.fref = fref;
                rec.fsens = 1;
                // frefComp starts equal to fref because mode −1 keeps whatever value is already
                // there.
                rec.frefComp = fref;
                CompensateSensor(rec, in, Table(rows), 1);
                EXPECT_TRUE(std::isfinite(rec.frefComp));
                EXPECT_TRUE(std::isfinite(rec.diff));
                EXPECT_TRUE(std::isfinite(rec.rads));
                EXPECT_TRUE(std::isfinite(rec.tid));
            }
        }
    }
}

TEST(Conversion, NoModeSelectedKeepsTheCompensatedReference)
{
    sSensor rec{};
    rec.fref = 50000;
    rec.fsens = 40000;
    rec.frefComp = 52000;
    rec.radsOffset = 1;
    rec.lutOverflow = 1;
    rec.lutQuality = 77;
    // With no mode selected, frefComp keeps 52000, so diff = 52000 − 40000 = 12000, rads = 12000 /
    // 200 = 60 and tid = 60 − 1 = 59. The table flags and quality from an earlier tick are left
    // untouched.
    CompensateSensor(rec, {-1, 2.0, 5.0, 200}, Table(SevenRows()), 0);
    EXPECT_EQ(rec.frefComp, 52000);
    EXPECT_EQ(rec.diff, 12000);
    EXPECT_EQ(rec.rads, 60);
    EXPECT_EQ(rec.tid, 59);
    EXPECT_EQ(rec.lutOverflow, 1);
    EXPECT_EQ(rec.lutQuality, 77);
}

TEST(Conversion, LookupTableModeClearsTheFlagsOfTheLastTick)
{
    sSensor rec{};
    rec.fref = 35;
    // 35 is below the last row, so the first call sets lutOverflow. The second call, inside the
    // table, must clear every flag rather than leave the old one standing.
    CompensateSensor(rec, {kCompensationLut, 1, 0, 1}, Table(SevenRows()), 0);
    EXPECT_EQ(rec.lutOverflow, 1);
    rec.fref = 85;
    CompensateSensor(rec, {kCompensationLut, 1, 0, 1}, Table(SevenRows()), 0);
    EXPECT_EQ(rec.lutOutOfRange, 0);
    EXPECT_EQ(rec.lutOverflow, 0);
    EXPECT_EQ(rec.lutUnderflow, 0);
    EXPECT_DOUBLE_EQ(rec.frefComp, 170);
}

TEST(Conversion, RunningAverageUpdate)
{
    sSensor rec{};
    rec.diffAvgState = 10;
    rec.diff = 14;
    // Window 3 moves the state a quarter of the way, 10 + (14 − 10) / 4 = 11, and stores it both
    // as the output and as the state for the next tick.
    UpdateAverage(rec, false, 3, 300);
    EXPECT_EQ(rec.diffAvg, 11);
    EXPECT_EQ(rec.diffAvgState, 11);
}

TEST(Conversion, RunningAverageRestartsOnTheFirstThreeTicksOfARun)
{
    // The reading cycle's bookkeeping: START moves the start cycle and clears the
    // flags; each tick marks the run started once more than two ticks have passed.
    double cycleCount = 7;
    const double startCycle = cycleCount;
    uint8_t started = 0;
    sSensor rec{};
    rec.gateMs = 1000;
    rec.diffAvg = 5;
    rec.diffAvgState = 99;
    rec.averageStarted = 0;

    // The reference of 50000 minus these counts gives diffs of 14, 20, 26, 32 and 38.
    const double fsensCounts[] = {49986, 49980, 49974, 49968, 49962};   // diff 14, 20, ... 38
    const double expectedAvg[] = {5, 5, 5, 27.5, 30.125};
    for (int tick = 0; tick < 5; ++tick) {
        SCOPED_TRACE(testing::Message() << "tick " << tick + 1);
        // started is decided before cycleCount is incremented, so it first becomes 1 on the fourth
        // tick, when 9 < 10.
        if (startCycle + 2 < cycleCount)
            started = 1;
        cycleCount += 1;
        const uint32_t counts = static_cast<uint32_t>(fsensCounts[tick]);
        sRegImage image = CountsImage();
        image[0x06] = counts & 0xFF;
        image[0x07] = (counts >> 8) & 0xFF;
        image[0x08] = 0xA0 | ((counts >> 16) & 0x03);
        // During the first three ticks, AverageRestarts is true, so the state is reseeded with
        // that tick's diff while diffAvg keeps its old 5. Tick 4 gives 26 + (32 − 26) / 4 = 27.5,
        // and tick 5 gives 27.5 + (38 − 27.5) / 4 = 30.125.
        RunTick(rec, image, SENSOR_KRV21A, {-1, 1, 0, 300}, Table({}),
                AverageRestarts(rec.averageStarted, started, cycleCount), 3);
        EXPECT_DOUBLE_EQ(rec.diffAvg, expectedAvg[tick]);
        if (tick < 3) {
            EXPECT_EQ(rec.diffAvgState, rec.diff);
        }
    }
}

TEST(Conversion, AverageRestartRule)
{
    // A restart happens when either flag is clear or the cycle count is 1; with both flags set and
    // a count of 2 the average continues.
    EXPECT_TRUE(AverageRestarts(0, 1, 10));
    EXPECT_TRUE(AverageRestarts(1, 0, 10));
    EXPECT_TRUE(AverageRestarts(1, 1, 1));
    EXPECT_FALSE(AverageRestarts(1, 1, 2));
}
