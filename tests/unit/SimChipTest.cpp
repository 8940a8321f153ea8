// The sensor chip models of the simulated board, driven through the real driver.
#include "tests/unit/SimFixture.h"

#include <cmath>

namespace {

namespace reg = sim::reg;

// Decoded view of the two 18-bit counters in the register image, each with its status flags and
// its four-bit signature.
struct Counts {
    uint32_t ref = 0, sens = 0;
    bool refValid = false, sensValid = false, refOverflow = false, sensOverflow = false;
    uint8_t refSignature = 0, sensSignature = 0;
};

// Takes a register image read from address 0 and uses bytes 3 to 8. Each counter is three bytes,
// low byte first, and only the two low bits of its top byte belong to the count, so counts run
// from 0 to 262143. The same top byte carries the overflow and valid flags, and its upper nibble
// is the signature. Example: r[3..5] = A0 86 51 gives ref = 65536 + 34304 + 160 = 100000 with
// signature 5.
Counts Decode(const uint8_t* r)
{
    Counts c;
    c.ref = ((r[5] & 3u) << 16) | (r[4] << 8) | r[3];
    c.sens = ((r[8] & 3u) << 16) | (r[7] << 8) | r[6];
    c.refOverflow = r[5] & reg::kCountOverflow;
    c.refValid = r[5] & reg::kCountValid;
    c.sensOverflow = r[8] & reg::kCountOverflow;
    c.sensValid = r[8] & reg::kCountValid;
    // Upper nibble only: a top byte of 0x5C gives signature 5, as the pinned-register test
    // expects.
    c.refSignature = r[5] >> 4;
    c.sensSignature = r[8] >> 4;
    return c;
}

// High time of PulseB(ms) in seconds: its whole bytes and leading one bits of 30.5 µs.
double PulseHighSeconds(int wholeBytes, int extraBits)
{
    // Each byte of the pattern is 8 bits of 30.5 µs. For 250 ms, 1024 bytes and 4 bits give 8196 ×
    // 30.5 µs = 0.249978 s.
    return (8.0 * wholeBytes + extraBits) * 30.5e-6;
}

// Adds register helpers to the fixture's opened board. Sensors are passed as int and cast to the
// driver's one-byte selector.
class ChipTest : public OpenBoardTest {
protected:
    Counts ReadCounts(int sensor)
    {
        // Reading 21 bytes from address 0 puts each byte at its own register's index, which Decode
        // relies on.
        uint8_t r[21] = {};
        // Uses EXPECT, so a failed read is reported but the test goes on and decodes the zeroed
        // buffer.
        EXPECT_TRUE(board.ReadRegisters(r, 0, 21, static_cast<uint8_t>(sensor)));
        return Decode(r);
    }

    uint8_t Read(uint8_t address, int sensor)
    {
        uint8_t value = 0;
        // The value stays 0 if the read fails.
        EXPECT_TRUE(board.ReadRegister(&value, address, static_cast<uint8_t>(sensor)));
        return value;
    }

    void Write(uint8_t address, uint8_t value, int sensor)
    {
        // The driver's result is ignored here.
        board.WriteRegister(value, address, static_cast<uint8_t>(sensor));
    }

    // The zapping sequence of the production procedure, for one sensor.
    void Zap(int sensor, uint32_t serial, bool extraClockPerByte)
    {
        // One rising edge on A0, starting and ending low.
        auto clock = [&] { board.SetA0Low(); board.SetA0High(); board.SetA0Low(); };
        board.StrobeB5Low();
        FT_Wait(50);
        board.SetB7High();
        board.SetA1Low();
        // Arms the chosen sensor for zapping by writing kTzap to its zap control register.
        Write(reg::kZapControl, reg::kTzap, sensor);
        FT_Wait(10);
        board.SetB7Low();
        board.SetA1Low();
        board.SetA0Low();
        board.SetB7High();
        // Shifts out 24 bits, lowest byte first and each byte from bit 7 down. For 0x123456, the
        // bits of 0x56 go out first.
        for (int byte = 0; byte < 3; ++byte) {
            // The KRV-21A sequence adds one clock before each byte. Without it the bits land
            // shifted, as the last case of the zapping test shows.
            if (extraClockPerByte)
                clock();
            for (int bit = 7; bit >= 0; --bit) {
                // A1 is pulsed only before a zero bit, so only zeros clear fuse bits and all ones
                // change nothing.
                if (((serial >> (8 * byte + bit)) & 1) == 0) {
                    board.PulseA1();
                    FT_Wait(1);
                }
                clock();
            }
        }
        board.SetB7Low();
        board.SetB7High();
        // The closing strobe disarms the chip, and the test checks that kTzap has cleared.
        board.StrobeB5Low();
        FT_Wait(500);
    }
};

} // namespace

TEST_F(SimTest, IdentityAndSignaturesPerKind)
{
    // A null chip or serial list leaves that variable unset, so the model's defaults apply:
    // serials 1200 and 1201.
    struct Case {
        const char* chip;
        const char* serials;
        uint8_t chipId[2];
        uint8_t refSignature, sensSignature;
        uint32_t serial[2];
        double refLow, refHigh;
    };
    const Case cases[] = {
        {nullptr, nullptr, {0x01, 0x01}, 0x5, 0xA, {1200, 1201}, 35000, 60000},
        {"KRV-21A", "7,16777215", {0x01, 0x01}, 0x5, 0xA, {7, 16777215}, 35000, 60000},
        {"KRV-31A", nullptr, {0x81, 0x83}, 0x0, 0x0, {1200, 1201}, 65000, 108000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip ? c.chip : "default");
        // Each case sets or clears both variables, so one case's choice never carries into the
        // next.
        c.chip ? setenv("KORVA_SIM_CHIP", c.chip, 1) : unsetenv("KORVA_SIM_CHIP");
        c.serials ? setenv("KORVA_SIM_SERIALS", c.serials, 1) : unsetenv("KORVA_SIM_SERIALS");
        // Rebuild resets the simulation so it reads the new environment. A new board is then
        // opened on the rebuilt simulation.
        Rebuild();
        cUsbBoard board(65535);
        ASSERT_TRUE(board.Open(2));
        for (int s = 0; s < 2; ++s) {
            uint8_t r[21] = {};
            ASSERT_TRUE(board.ReadRegisters(r, 0, 21, static_cast<uint8_t>(s)));
            const Counts counts = Decode(r);
            EXPECT_EQ(r[reg::kChipId], c.chipId[s]);
            EXPECT_EQ(counts.refSignature, c.refSignature);
            EXPECT_EQ(counts.sensSignature, c.sensSignature);
            // The serial is the 24 bits of registers 0x10 to 0x12, low byte first. 16777215 is the
            // largest 24-bit value.
            EXPECT_EQ((r[0x12] << 16) | (r[0x11] << 8) | r[0x10], c.serial[s]);
            EXPECT_EQ(r[reg::kTemp], 25);
            // The chips come up counting over 1 s: counts are frequencies.
            EXPECT_TRUE(counts.refValid && counts.sensValid);
            EXPECT_GT(counts.ref, c.refLow);
            EXPECT_LT(counts.ref, c.refHigh);
            // The sensor counts below its reference but by less than 10 %.
            EXPECT_LT(counts.sens, counts.ref);
            EXPECT_GT(counts.sens, 0.9 * counts.ref);
        }
    }
}

TEST_F(SimTest, ConfigurationReadsBackAsWrittenAndIdentityIgnoresWrites)
{
    for (auto kind : {sim::ChipKind::KRV21A, sim::ChipKind::KRV31A}) {
        SCOPED_TRACE(kind == sim::ChipKind::KRV21A ? "KRV-21A" : "KRV-31A");
        Rebuild();
        sim::SetChipKind(kind);
        cUsbBoard board(65535);
        ASSERT_TRUE(board.Open(2));
        // The identity is read straight from the model before any write, to compare after the
        // burst.
        const uint8_t idBefore = sim::Register(0, reg::kChipId);

        uint8_t image[2][64] = {};
        for (int s = 0; s < 2; ++s)
            for (int a = 0; a < 64; ++a)
                image[s][a] = static_cast<uint8_t>(0x35 * (a + 1) + 0x5B * s);
        for (int s = 0; s < 2; ++s) {
            // Sends image bytes 0x09 to 0x0F to registers 0x09 to 0x0F, the same offsets.
            EXPECT_TRUE(board.WriteRegisters(image[s], 0x09, 7, static_cast<uint8_t>(s)));
            board.WriteRegister(0x0D, reg::kZapControl, static_cast<uint8_t>(s));
        }
        for (int s = 0; s < 2; ++s) {
            uint8_t r[21] = {};
            ASSERT_TRUE(board.ReadRegisters(r, 0, 21, static_cast<uint8_t>(s)));
            for (int a = 0x09; a <= 0x0F; ++a)
                EXPECT_EQ(r[a], image[s][a]) << "sensor " << s << " register " << a;
            EXPECT_EQ(r[reg::kZapControl], 0x0D);
        }

        // A burst over everything changes only the configuration registers.
        const uint8_t all[64] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        // The result is not checked; the read-back below decides.
        board.WriteRegisters(all, 0, 21, 0);
        uint8_t r[21] = {};
        ASSERT_TRUE(board.ReadRegisters(r, 0, 21, 0));
        EXPECT_EQ(r[reg::kTemp], 25);
        EXPECT_EQ(r[reg::kChipId], idBefore);
        EXPECT_EQ((r[0x12] << 16) | (r[0x11] << 8) | r[0x10], 1200);
        EXPECT_EQ(r[0x0C], 0xEE);
        EXPECT_EQ(r[reg::kZapControl], 0xEE);
    }
}

TEST_F(ChipTest, CounterModeCountsOverItsWindow)
{
    sim::SetFrequencies(0, 50000, 48000);
    sim::SetFrequencies(1, 50400, 48800);
    // Each new window length restarts the window, so every case changes it.
    for (int twin = 3; twin >= 0; --twin) {
        SCOPED_TRACE(twin);
        for (int s = 0; s < 2; ++s)
            Write(reg::kScale, static_cast<uint8_t>(twin << reg::kTwinShift), s);
        // One simulated second is enough for even the longest window to end.
        sim::AdvanceTime(1000.0);
        for (int s = 0; s < 2; ++s) {
            const Counts c = ReadCounts(s);
            EXPECT_TRUE(c.refValid && c.sensValid);
            EXPECT_FALSE(c.refOverflow || c.sensOverflow);
            EXPECT_NEAR(c.ref, sim::ReferenceHz(s) / (1 << twin), 1.0);
            EXPECT_NEAR(c.sens, sim::SensorHz(s) / (1 << twin), 1.0);
        }
    }
}

TEST_F(ChipTest, GatingModeCountsOneGatePulse)
{
    sim::SetFrequencies(0, 50000, 48000);
    // Only sensor 0 switches to gating mode.
    Write(reg::kMode, reg::kWmode, 0);
    Counts c = ReadCounts(0);
    EXPECT_FALSE(c.refValid || c.sensValid) << "a new mode starts without a count";

    struct Case { float ms; int whole, bits; };
    // Whole bytes and leading one bits of each pulse pattern. 1 ms is exactly 4 bytes with no
    // extra bits.
    for (const Case& p : {Case{250.0f, 1024, 4}, Case{100.0f, 409, 6}, Case{1.0f, 4, 0}}) {
        SCOPED_TRACE(p.ms);
        ASSERT_TRUE(board.PulseB(p.ms));
        // The pattern goes out twice; the count is that of one pulse.
        const double gate = PulseHighSeconds(p.whole, p.bits);
        c = ReadCounts(0);
        EXPECT_TRUE(c.refValid && c.sensValid);
        // 50000 × 0.249978 s ≈ 12499 counts for the 250 ms case.
        EXPECT_NEAR(c.ref, 50000 * gate, 1.0);
        EXPECT_NEAR(c.sens, 48000 * gate, 1.0);
    }

    // Sensor 1 still counts over its own window, whatever channel B does.
    sim::SetFrequencies(1, 50400, 48800);
    sim::AdvanceTime(1000.0);
    board.PulseB(250.0f);
    c = ReadCounts(1);
    // Sensor 1, still in counter mode, reports its full one-second frequency.
    EXPECT_NEAR(c.ref, 50400, 1.0);
}

TEST_F(ChipTest, ZeroLengthGateGivesNoCount)
{
    Write(reg::kMode, reg::kWmode, 0);
    // 0.02 ms is shorter than one 30.5 µs bit, so like 0 ms it gives no high time at all.
    for (float ms : {0.0f, 0.02f}) {
        SCOPED_TRACE(ms);
        ASSERT_TRUE(board.PulseB(ms));
        const Counts c = ReadCounts(0);
        EXPECT_FALSE(c.refValid);
        EXPECT_FALSE(c.sensValid);
        EXPECT_EQ(c.ref, 0u);
        EXPECT_EQ(c.sens, 0u);
    }
}

TEST_F(ChipTest, OverflowBits)
{
    sim::SetFrequencies(0, 300000, 48000);   // more than 18 bits in one second
    // The read-backs show that this forces only the sensor counter of sensor 1 to flag overflow.
    sim::ForceOverflow(1, false, true);
    sim::AdvanceTime(1000.0);
    Counts c = ReadCounts(0);
    EXPECT_TRUE(c.refOverflow);
    EXPECT_FALSE(c.sensOverflow);
    // The count wraps modulo 2^18: 300000 − 262144 = 37856.
    EXPECT_NEAR(c.ref, 300000 - 262144, 1.0);
    c = ReadCounts(1);
    EXPECT_FALSE(c.refOverflow);
    EXPECT_TRUE(c.sensOverflow);

    // Once the forcing is lifted, the next window clears the flag.
    sim::ForceOverflow(1, false, false);
    sim::AdvanceTime(1000.0);
    EXPECT_FALSE(ReadCounts(1).sensOverflow);
}

TEST_F(ChipTest, RechargeToTargetBelowThreshold)
{
    struct Case {
        const char* name;
        sim::ChipKind kind;
        uint8_t scale, target, threshold, charge;
        double sensHz;
        bool recharges;
        double targetCounts;
    };
    const Case cases[] = {
        // KRV-21A: TDIV 2 gives 256 counts per unit.
        {"21A auto with ECH", sim::ChipKind::KRV21A, 0x02, 0xC0, 0xB0, 0x41, 45000, true, 49152},
        {"21A without ECH", sim::ChipKind::KRV21A, 0x02, 0xC0, 0xB0, 0x01, 45000, false, 0},
        {"21A bit control", sim::ChipKind::KRV21A, 0x02, 0xC0, 0xB0, 0x42, 45000, false, 0},
        {"21A above threshold", sim::ChipKind::KRV21A, 0x02, 0xC0, 0xB0, 0x41, 46000, false, 0},
        // KRV-31A: TDIV 0 gives 8192 counts per unit; bits 5-7 of the fields do not count.
        {"31A with ECH", sim::ChipKind::KRV31A, 0x00, 0xEA, 0xE9, 0x40, 70000, true, 81920},
        {"31A without ECH", sim::ChipKind::KRV31A, 0x00, 0x0A, 0x09, 0x00, 70000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        sim::SetChipKind(c.kind);
        sim::SetFrequencies(0, 85000, c.sensHz);
        cUsbBoard chipBoard(65535);
        ASSERT_TRUE(chipBoard.Open(2));
        // Entries 9 to 13 become registers 0x09 to 0x0D: target, threshold, scale, 0x79 and
        // charge. 0x0E and 0x0F are written as 0.
        const uint8_t config[64] = {0, 0, 0, 0, 0, 0, 0, 0, 0, c.target, c.threshold, c.scale, 0x79, c.charge};
        chipBoard.WriteRegisters(config, 0x09, 7, 0);

        sim::AdvanceTime(1000.0);   // one window ends: the chip judges this count
        uint8_t r[21] = {};
        ASSERT_TRUE(chipBoard.ReadRegisters(r, 0, 21, 0));
        const uint8_t status = r[reg::kRechargeStatus];
        // The threshold is masked to the chip's field and scaled to counts. For KRV-21A, 0xB0 ×
        // 256 = 45056, so 45000 Hz is below and 46000 Hz is not. For KRV-31A, (0xE9 & 0x1F) × 8192
        // = 73728.
        const bool below = c.sensHz < (c.threshold & (c.kind == sim::ChipKind::KRV21A ? 0xFF : 0x1F))
                                          * (c.kind == sim::ChipKind::KRV21A ? 256 : 8192);
        // During the recharge, kRchev is set and the recharge counter reads 1. A charge request is
        // raised only for a low count that was not recharged automatically.
        EXPECT_EQ((status & reg::kRchev) != 0, c.recharges);
        EXPECT_EQ(status & reg::kRchcntMask21A, c.recharges ? 1 : 0);
        EXPECT_EQ((status & reg::kChreq) != 0, below && !c.recharges);

        sim::AdvanceTime(1000.0);
        ASSERT_TRUE(chipBoard.ReadRegisters(r, 0, 21, 0));
        EXPECT_EQ(r[reg::kRechargeStatus] & reg::kRchev, 0) << "the recharge is over";
        if (c.recharges) {
            // After a recharge the count is the target: 0xC0 × 256 = 49152, or (0xEA & 0x1F) ×
            // 8192 = 81920.
            EXPECT_NEAR(Decode(r).sens, c.targetCounts, 1.0);
            // A status of exactly 1 means the counter was kept and no flag is set.
            EXPECT_EQ(r[reg::kRechargeStatus], 1) << "count kept, no request";
        } else {
            EXPECT_NEAR(Decode(r).sens, c.sensHz, 1.0);
        }
    }
}

TEST_F(SimTest, RechargeCounterWrapsAtItsFieldWidth)
{
    for (auto kind : {sim::ChipKind::KRV21A, sim::ChipKind::KRV31A}) {
        Rebuild();
        sim::SetChipKind(kind);
        sim::SetFrequencies(0, 50000, 1000);
        // A target below the threshold recharges on every window.
        sim::WriteRegister(0, reg::kTarget, 0x01);
        sim::WriteRegister(0, reg::kThreshold, 0x1F);
        sim::WriteRegister(0, reg::kCharge, 0x41);
        // Given the field widths, 17 recharges wrap the KRV-21A field back to 1 (17 mod 16), and
        // 65 do the same for KRV-31A (65 mod 64). The extra 100 ms falls after the last window.
        const int windows = kind == sim::ChipKind::KRV21A ? 17 : 65;
        sim::AdvanceTime(1000.0 * windows + 100.0);
        EXPECT_EQ(sim::Register(0, reg::kRechargeStatus), 1);
    }
}

TEST_F(SimTest, SensorFallsWithDoseAndReferenceDriftsWithTemperature)
{
    sim::SetFrequencies(0, 50000, 48000);
    sim::SetDoseRate(10.0);
    sim::AdvanceTime(2000.0);
    // 10 × 100 Hz per second for 2 s lowers the sensor from 48000 Hz to 46000 Hz.
    EXPECT_NEAR(sim::SensorHz(0), 48000 - 2 * 10.0 * 100.0, 1e-6);
    // The last window, from 1 s to 2 s, averages 48000 − 1500 = 46500. That fits in the low 16
    // bits held by registers 6 and 7.
    EXPECT_NEAR(sim::Register(0, 6) | (sim::Register(0, 7) << 8), 48000 - 1.5 * 10.0 * 100.0, 1.0)
        << "the last window counts the average frequency";

    sim::SetTemperature(0, 40.0);
    EXPECT_EQ(sim::Register(0, reg::kTemp), 40);
    // The reference falls 100 ppm per degree above 25 °C: 15 degrees give 50000 × 0.9985 = 49925
    // Hz.
    EXPECT_NEAR(sim::ReferenceHz(0), 50000 * (1 - 100e-6 * 15), 1e-6);
    EXPECT_EQ(sim::Register(1, reg::kTemp), 25);

    // The setting from the environment, and a default that moves.
    setenv("KORVA_SIM_DOSE_RATE", "2.5", 1);
    // Reset and SetRealTime are called directly, because Rebuild would also force the dose rate to
    // 0.
    sim::Reset();
    sim::SetRealTime(false);
    double before = sim::SensorHz(0);
    sim::AdvanceTime(1000.0);
    // A rate of 2.5 over 1 s lowers the sensor by 2.5 × 100 = 250 Hz.
    EXPECT_NEAR(before - sim::SensorHz(0), 250.0, 1e-6);
    unsetenv("KORVA_SIM_DOSE_RATE");
    sim::Reset();
    sim::SetRealTime(false);
    before = sim::SensorHz(0);
    sim::AdvanceTime(1000.0);
    // With the variable unset, the default dose rate still moves the sensor.
    EXPECT_GT(before - sim::SensorHz(0), 0.0);
}

TEST_F(ChipTest, ZappingProgramsTheSerialOnce)
{
    struct Case { sim::ChipKind kind; bool extraClock; };
    for (const Case& c : {Case{sim::ChipKind::KRV21A, true}, Case{sim::ChipKind::KRV31A, false}}) {
        SCOPED_TRACE(c.extraClock ? "KRV-21A" : "KRV-31A");
        sim::SetChipKind(c.kind);
        sim::SetSerials(0xFFFFFF, 0xFFFFFF);   // blank: no fuse blown

        // Over SPI the serial number cannot be written.
        Write(reg::kSerialLow, 0x00, 0);
        EXPECT_EQ(sim::Serial(0), 0xFFFFFFu);

        Zap(0, 0x123456, c.extraClock);
        EXPECT_EQ(Read(reg::kSerialLow, 0), 0x56);
        EXPECT_EQ(Read(reg::kSerialLow + 1, 0), 0x34);
        EXPECT_EQ(Read(reg::kSerialHigh, 0), 0x12);
        EXPECT_EQ(sim::Serial(1), 0xFFFFFFu) << "the other chip was not armed";
        EXPECT_EQ(Read(reg::kZapControl, 0) & reg::kTzap, 0) << "the strobe disarms";

        Zap(1, 0xFFFFFF, c.extraClock);
        EXPECT_EQ(sim::Serial(1), 0xFFFFFFu) << "all ones blow nothing";

        // Fuses stay blown: a second number can only clear more bits.
        Zap(0, 0x0F0F0F, c.extraClock);
        // 0x123456 & 0x0F0F0F = 0x020406: bits already blown stay cleared.
        EXPECT_EQ(sim::Serial(0), 0x123456u & 0x0F0F0Fu);
    }
    // The clock count matters: KRV-31A's sequence on a KRV-21A shifts the bits.
    sim::SetChipKind(sim::ChipKind::KRV21A);
    sim::SetSerials(0xFFFFFF, 0xFFFFFF);
    // The KRV-31A sequence, with no extra clock per byte, on a KRV-21A.
    Zap(0, 0x123456, false);
    EXPECT_NE(sim::Serial(0), 0x123456u);
}

TEST_F(ChipTest, PinnedRegistersAnswerTheGivenValue)
{
    sim::PinRegister(1, reg::kChipId, 0x82);
    // 0x5C reads back as signature 5 with the overflow flag set.
    sim::PinRegister(0, reg::kRefCountHigh, 0x5C);
    EXPECT_EQ(Read(reg::kChipId, 1), 0x82);
    EXPECT_EQ(ReadCounts(0).refSignature, 0x5);
    EXPECT_TRUE(ReadCounts(0).refOverflow);
    sim::UnpinRegister(1, reg::kChipId);
    // Unpinned, the register answers the model's own identity again.
    EXPECT_EQ(Read(reg::kChipId, 1), 0x01);
}
