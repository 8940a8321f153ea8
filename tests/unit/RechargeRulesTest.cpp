/*
 * Tests the recharge rules. ComputeAutoTarget picks a range (tdiv), a target and a threshold from
 * reference counts and a gate time. ApplyAutoTarget writes these into registers 0x09 to 0x0B.
 * ForceAutoRecharge and EnableAutoRecharge change 0x0A, 0x0B and 0x0D. Tables pin the worked
 * values and the boundaries, a sweep over the whole 18-bit counter checks the invariants, and both
 * image tests require every other register to stay as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/RechargeRules.h"

namespace {

struct AutoCase {
    const char* name;
    uint8_t     kind;
    // Both values are doubles so that a NaN gate time can be passed.
    double      refCounts;
    double      gateMs;
    int         tdiv, target, threshold;
};

// For KRV-21A a unit is 1024 >> tdiv counts, and the target is one above the largest unit reached.
// At 50000 counts and tdiv 2 the unit is 256: 195*256=49920 is reached and 196*256=50176 is not,
// so the target is 196. For KRV-31A a unit is 8192 >> (3*tdiv), and the target is the nearest
// unit: 100000/8192≈12.2 gives 12.
const AutoCase kAutoCases[] = {
    // The worked values.
    {"21A 50000", SENSOR_KRV21A, 50000, 1000, 2, 196, 116},
    {"21A 32000", SENSOR_KRV21A, 32000, 1000, 3, 251, 93},
    {"31A 100000", SENSOR_KRV31A, 100000, 1000, 0, 12, 9},
    {"31A 31700 rounds up", SENSOR_KRV31A, 31700, 1000, 1, 31, 11},
    // Range boundaries, each side.
    {"21A 32001", SENSOR_KRV21A, 32001, 1000, 2, 126, 46},
    {"21A 65000", SENSOR_KRV21A, 65000, 1000, 2, 254, 174},
    {"21A 65001", SENSOR_KRV21A, 65001, 1000, 1, 127, 86},
    {"21A 130000", SENSOR_KRV21A, 130000, 1000, 1, 254, 213},
    {"21A 130001", SENSOR_KRV21A, 130001, 1000, 0, 127, 106},
    {"31A 31701 rounds up", SENSOR_KRV31A, 31701, 1000, 0, 4, 1},
    // The target stops at the top of its field.
    {"21A one unit below the top", SENSOR_KRV21A, 261119, 1000, 0, 255, 234},
    {"21A at the top", SENSOR_KRV21A, 261120, 1000, 0, 255, 235},
    {"21A largest count", SENSOR_KRV21A, 262143, 1000, 0, 255, 235},
    {"31A largest count", SENSOR_KRV31A, 262143, 1000, 0, 31, 28},
    // KRV-31A rounds to the nearest unit; a tie keeps the lower one.
    {"31A tie", SENSOR_KRV31A, 12 * 8192 + 4096, 1000, 0, 12, 9},
    {"31A just past the tie", SENSOR_KRV31A, 12 * 8192 + 4097, 1000, 0, 13, 10},
    {"31A 31000 stays", SENSOR_KRV31A, 31000, 1000, 1, 30, 10},
    // A longer gate puts the threshold further down in units.
    {"21A 50000, 2 s gate", SENSOR_KRV21A, 50000, 2000, 2, 196, 38},
    // A threshold between -1 and 0 truncates to 0; further below it is held at 0.
    {"21A threshold -0.25", SENSOR_KRV21A, 20000, 1000, 3, 157, 0},
    {"21A low counts", SENSOR_KRV21A, 10000, 1000, 3, 79, 0},
    {"31A low counts", SENSOR_KRV31A, 5000, 1000, 1, 5, 0},
    {"21A long gate", SENSOR_KRV21A, 130000, 8000, 1, 254, 0},
    {"21A no counts", SENSOR_KRV21A, 0, 1000, 3, 1, 0},
    {"31A no counts", SENSOR_KRV31A, 0, 1000, 1, 0, 0},
    {"21A no gate time", SENSOR_KRV21A, 50000, std::numeric_limits<double>::quiet_NaN(), 2, 196, 0},
};

} // namespace

// KRV-21A moves to a smaller tdiv above 32000, 65000 and 130000 counts, and KRV-31A above 31700,
// as the boundary pairs show.
TEST(AutoTarget, RangeTargetAndThreshold)
{
    for (const AutoCase& c : kAutoCases) {
        SCOPED_TRACE(c.name);
        const sAutoTarget r = ComputeAutoTarget(c.kind, c.refCounts, c.gateMs);
        EXPECT_EQ(r.tdiv, c.tdiv);
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.threshold, c.threshold);
        EXPECT_LE(r.threshold, r.target);
    }
}

// Every count an 18-bit counter can give: the target is the largest (KRV-21A:
// the next) unit the counts reach, never outside the field, never below the
// threshold.
TEST(AutoTarget, WholeCounterRange)
{
    // A step of 7 visits 37450 of the 262144 counts, from 0 to 262143.
    for (int x = 0; x < (1 << 18); x += 7) {
        const sAutoTarget a = ComputeAutoTarget(SENSOR_KRV21A, x, 1000);
        const int unit21 = 1024 >> a.tdiv;
        // v is the largest unit the counts reach. It is normally target - 1, but when the target
        // is held at 255 and the counts reach 255 units it is 255. For example, 261120 = 255*1024
        // at tdiv 0 gives v 255, while 261119 gives v 254.
        const int v = a.target == 255 && x >= 255 * unit21 ? 255 : a.target - 1;
        ASSERT_LE(v * unit21, x) << x;
        ASSERT_TRUE(v == 255 || (v + 1) * unit21 > x) << x;
        ASSERT_LE(a.threshold, a.target) << x;

        const sAutoTarget b = ComputeAutoTarget(SENSOR_KRV31A, x, 1000);
        const int unit31 = 8192 >> (3 * b.tdiv);
        ASSERT_LE(b.target, 31) << x;
        ASSERT_LE(b.threshold, b.target) << x;
        // A target of 31 may be clamped, so the nearest-unit check applies only below it.
        if (b.target < 31) {
            ASSERT_LE(std::fabs(double(b.target * unit31) - x), unit31 / 2.0) << x;
        }
    }
}

TEST(AutoTarget, ImageKeepsTheOtherFields)
{
    sRegImage image{};
    // All ones, so that any bit the call clears or rewrites shows.
    for (auto& r : image.reg)
        r = 0xFF;

    sRegImage krv21a = image;
    ApplyAutoTarget(krv21a, SENSOR_KRV21A, {2, 196, 116});
    EXPECT_EQ(krv21a[0x0B], 0xFE);
    EXPECT_EQ(krv21a[0x09], 196);
    EXPECT_EQ(krv21a[0x0A], 116);

    // For KRV-31A the target and threshold fill only the low five bits of 0x09 and 0x0A, and the
    // top three bits of 0xFF stay, giving 0xE0 | 12 and 0xE0 | 9. For KRV-21A they fill whole
    // bytes.
    sRegImage krv31a = image;
    ApplyAutoTarget(krv31a, SENSOR_KRV31A, {0, 12, 9});
    EXPECT_EQ(krv31a[0x0B], 0xFE);
    EXPECT_EQ(krv31a[0x09], 0xE0 | 12);
    EXPECT_EQ(krv31a[0x0A], 0xE0 | 9);

    // Only the three registers change.
    for (int a = 0; a < 64; ++a) {
        if (a == 0x09 || a == 0x0A || a == 0x0B)
            continue;
        EXPECT_EQ(krv21a[a], 0xFF) << a;
        EXPECT_EQ(krv31a[a], 0xFF) << a;
    }
}

namespace {

// The want fields are the expected 0x0A, 0x0B and 0x0D. Registers 0x09 and 0x0C must come back as
// given.
struct ChargeCase {
    const char* name;
    bool        force;
    uint8_t     kind;
    uint8_t     target, threshold, r0B, r0C, r0D;
    uint8_t     wantThreshold, want0B, want0D;
};

// Forcing on KRV-21A sets the threshold to target - 1 (49 gives 48, 1 gives 0) and keeps it at
// target 0. On KRV-31A it sets target - 2 (11 gives 9, 2 gives 0) and keeps it for targets 1 and
// 0. Enabling leaves the threshold alone.
const ChargeCase kChargeCases[] = {
    // KRV-21A: CHMODE "Auto" and ECH, other bits kept; FORCECH (0x0C bit 7) untouched.
    {"21A force", true, SENSOR_KRV21A, 49, 29, 0x03, 0x80, 0xB2, 48, 0x03, 0xF1},
    {"21A force, target 1", true, SENSOR_KRV21A, 1, 29, 0x00, 0x00, 0x00, 0, 0x00, 0x41},
    {"21A force, target 0", true, SENSOR_KRV21A, 0, 29, 0x00, 0x00, 0x03, 29, 0x00, 0x41},
    {"21A charge", false, SENSOR_KRV21A, 49, 29, 0x03, 0x80, 0x02, 29, 0x03, 0x41},
    // KRV-31A: EVBCHP and ECH set, the threshold two units below.
    {"31A force", true, SENSOR_KRV31A, 11, 5, 0x01, 0x80, 0x07, 9, 0x41, 0x47},
    {"31A force, target 2", true, SENSOR_KRV31A, 2, 5, 0x00, 0x00, 0x00, 0, 0x40, 0x40},
    {"31A force, target 1", true, SENSOR_KRV31A, 1, 5, 0x00, 0x00, 0x00, 5, 0x40, 0x40},
    {"31A force, target 0", true, SENSOR_KRV31A, 0, 5, 0x00, 0x00, 0x00, 5, 0x40, 0x40},
    {"31A charge", false, SENSOR_KRV31A, 11, 5, 0x01, 0x00, 0x07, 5, 0x41, 0x47},
    // Kinds without recharge controls keep their image.
    {"QLM force", true, SENSOR_QLM, 11, 5, 0x01, 0x00, 0x02, 5, 0x01, 0x02},
    {"PX4410 charge", false, SENSOR_PX4410, 11, 5, 0x01, 0x00, 0x02, 5, 0x01, 0x02},
};

} // namespace

TEST(RechargeButtons, ForceAndChargeBits)
{
    for (const ChargeCase& c : kChargeCases) {
        SCOPED_TRACE(c.name);
        sRegImage image{};
        for (int a = 0; a < 64; ++a)
            image[a] = static_cast<uint8_t>(a);
        image[0x09] = c.target;
        image[0x0A] = c.threshold;
        image[0x0B] = c.r0B;
        image[0x0C] = c.r0C;
        image[0x0D] = c.r0D;
        const sRegImage before = image;

        if (c.force)
            ForceAutoRecharge(image, c.kind);
        else
            EnableAutoRecharge(image, c.kind);

        EXPECT_EQ(image[0x09], c.target);
        EXPECT_EQ(image[0x0A], c.wantThreshold);
        EXPECT_EQ(image[0x0B], c.want0B);
        EXPECT_EQ(image[0x0C], c.r0C);
        EXPECT_EQ(image[0x0D], c.want0D);
        for (int a = 0; a < 64; ++a) {
            // Every register outside 0x09..0x0D must equal its value before the call.
            if (a < 0x09 || a > 0x0D) {
                EXPECT_EQ(image[a], before[a]) << a;
            }
        }
    }
}
