/*
 * Checks JudgeConsistency and its helpers, which turn a two-sensor array into three labels
 * (serial, reference and counters), each a text with a red flag. Every test starts from Pair, a
 * populated and consistent pair, changes one or two fields, and judges it against a reference
 * window given as low and high limits. As the cases show, the serial rule wants sensor 0 even and
 * sensor 1 exactly one above it. The reference rule wants every populated sensor's fref inside the
 * window, both ends included. The counter rule flags any overflow of a populated sensor.
 */
#include <gtest/gtest.h>

#include <limits>

#include "frame/Consistency.h"

namespace {

constexpr double kKrv21aLow = 35000.0, kKrv21aHigh = 60000.0;
constexpr double kKrv31aLow = 65000.0, kKrv31aHigh = 108000.0;
// The message prints the limits as whole numbers, so 35000.0 and 60000.0 appear as 35000 and
// 60000.
const std::string kKrv21aWarning =
    "Warning! some REFERENCE values out of limits!!! Min = 35000, Max = 60000";

// A consistent, populated pair with references well inside the KRV-21A window.
struct Pair {
    // Zero-initialised, so every field not set in the constructor, including both overflow flags,
    // starts clear.
    sSensor sensors[kSensorCount] = {};
    Pair()
    {
        // Serials 1200 and 1201 are an even number and its successor, which the serial rule
        // accepts, and 50000 lies well inside the KRV-21A window.
        for (int s = 0; s < kSensorCount; ++s) {
            sensors[s].populated = 1;
            sensors[s].serialNumber = 1200 + s;
            sensors[s].fref = 50000.0;
        }
    }
    // Defaults to the KRV-21A window; ReferenceWindow passes the KRV-31A limits through here
    // instead.
    sConsistencyLabels Judge(double low = kKrv21aLow, double high = kKrv21aHigh) const
    {
        return JudgeConsistency(sensors, low, high);
    }
};

} // namespace

TEST(Consistency, SerialPairRule)
{
    // fails0 and fails1 are the expected answers for sensor index 0 and 1; every row expects the
    // two to agree.
    struct Case { uint32_t sn0, sn1; bool fails0, fails1; };
    // 0/1 passes, so zero is an ordinary even serial when its partner is 1, while 0/0 fails
    // because 0 is not one below 0. 0xFFFFFE/0xFFFFFF passes at the top of a 24-bit range.
    const Case cases[] = {
        {256, 257, false, false},
        {257, 258, true, true},     // sensor 0 odd, sensor 1 even
        {0, 0, true, true},         // two unprogrammed chips
        {0, 1, false, false},
        {256, 258, true, true},     // right parities, not neighbours
        {255, 256, true, true},     // neighbours, wrong parities
        {1201, 1200, true, true},   // swapped
        {0xFFFFFE, 0xFFFFFF, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sn0 << "/" << c.sn1);
        EXPECT_EQ(SerialPairFails(0, c.sn0, c.sn1), c.fails0);
        EXPECT_EQ(SerialPairFails(1, c.sn0, c.sn1), c.fails1);
    }
}

TEST(Consistency, SerialLabel)
{
    struct Case { uint32_t sn0, sn1; const char* text; bool red; };
    const Case cases[] = {
        {256, 257, "Serial number consistency OK", false},
        {257, 258, "Warning! Some serial numbers are not consistent!!!", true},
        {0, 0, "Warning! Some serial numbers are not consistent!!!", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sn0 << "/" << c.sn1);
        // Only the serial numbers change from the default pair, so the references and counters
        // cannot affect this label.
        Pair pair;
        pair.sensors[0].serialNumber = c.sn0;
        pair.sensors[1].serialNumber = c.sn1;
        const sConsistencyLabels labels = pair.Judge();
        EXPECT_EQ(labels.serial.text, c.text);
        EXPECT_EQ(labels.serial.red, c.red);
    }
}

TEST(Consistency, ReferenceWindow)
{
    struct Case { double low, high, fref0, fref1; std::string text; };
    const std::string krv31aWarning =
        "Warning! some REFERENCE values out of limits!!! Min = 65000, Max = 108000";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both limits are inclusive: 35000.0 and 60000.0 pass, while 34999.9 and 60000.1 fail. One
    // sensor out of range is enough to turn the whole label into the warning.
    const Case cases[] = {
        {kKrv21aLow, kKrv21aHigh, 34999.9, 50000.0, kKrv21aWarning},
        {kKrv21aLow, kKrv21aHigh, 50000.0, 60000.1, kKrv21aWarning},
        {kKrv21aLow, kKrv21aHigh, 35000.0, 60000.0, ""},
        {kKrv21aLow, kKrv21aHigh, 50000.0, 50000.0, ""},
        {kKrv31aLow, kKrv31aHigh, 65000.0, 108000.0, ""},
        {kKrv31aLow, kKrv31aHigh, 64999.9, 85000.0, krv31aWarning},
        {kKrv31aLow, kKrv31aHigh, 85000.0, 108000.5, krv31aWarning},
        // A KRV-21A frequency is far outside the KRV-31A window.
        {kKrv31aLow, kKrv31aHigh, 50000.0, 50000.0, krv31aWarning},
        // Nothing measured cannot pass.
        {kKrv21aLow, kKrv21aHigh, nan, 50000.0, kKrv21aWarning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fref0 << "/" << c.fref1 << " in " << c.low << ".."
                                        << c.high);
        Pair pair;
        pair.sensors[0].fref = c.fref0;
        pair.sensors[1].fref = c.fref1;
        const sConsistencyLabels labels = pair.Judge(c.low, c.high);
        // In a populated pair a reference inside the window gives an empty text, not an all-clear
        // sentence.
        EXPECT_EQ(labels.reference.text, c.text);
        // With a sensor populated the label is red even when it is blank.
        EXPECT_TRUE(labels.reference.red);
    }
}

TEST(Consistency, LimitsInTheMessageAreTruncated)
{
    // 35000.9 and 59999.99 print as 35000 and 59999, so the limits are cut toward zero, not
    // rounded.
    EXPECT_EQ(ReferenceWarningText(35000.9, 59999.99),
              "Warning! some REFERENCE values out of limits!!! Min = 35000, Max = 59999");
    // Negative values also truncate toward zero, values too large for int saturate at its maximum,
    // and NaN maps to 0.
    EXPECT_EQ(LimitForMessage(-1.7), -1);
    EXPECT_EQ(LimitForMessage(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(LimitForMessage(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Consistency, OverflowOfEitherCounterOfEitherSensor)
{
    // Each of the four passes sets exactly one overflow flag on one sensor. The label does not
    // latch, so clearing the flag and judging again restores the green text.
    for (int s = 0; s < kSensorCount; ++s) {
        for (bool reference : {true, false}) {
            SCOPED_TRACE(testing::Message() << "sensor " << s << (reference ? " REF" : " SENS"));
            Pair pair;
            (reference ? pair.sensors[s].refOverflow : pair.sensors[s].sensOverflow) = 1;
            sConsistencyLabels labels = pair.Judge();
            EXPECT_EQ(labels.counters.text, "Warning! some counters are overflown!!");
            EXPECT_TRUE(labels.counters.red);

            // The next tick without an overflow is green again.
            pair.sensors[s].refOverflow = pair.sensors[s].sensOverflow = 0;
            labels = pair.Judge();
            EXPECT_EQ(labels.counters.text, "Counters inside limits");
            EXPECT_FALSE(labels.counters.red);
        }
    }
}

TEST(Consistency, AllWellOnAConsistentPair)
{
    const sConsistencyLabels labels = Pair().Judge();
    EXPECT_EQ(labels.serial.text, "Serial number consistency OK");
    EXPECT_FALSE(labels.serial.red);
    EXPECT_EQ(labels.reference.text, "");
    EXPECT_EQ(labels.counters.text, "Counters inside limits");
    EXPECT_FALSE(labels.counters.red);
}

TEST(Consistency, UnpopulatedSensorsAreNotJudged)
{
    Pair pair;
    // An unpopulated sensor's zero reference and its overflow flag are ignored, so neither the
    // reference label nor the counter label changes.
    pair.sensors[1].populated = 0;
    pair.sensors[1].fref = 0.0;
    pair.sensors[1].refOverflow = 1;
    sConsistencyLabels labels = pair.Judge();
    EXPECT_EQ(labels.reference.text, "");
    EXPECT_FALSE(labels.counters.red);
    EXPECT_FALSE(labels.serial.red);   // sensor 0 still judges the pair with sensor 1's number

    // With neither sensor populated, the odd serial 7 is not judged. The reference label switches
    // to its own all-clear text, which is not red, unlike the blank red label of a populated pair.
    pair.sensors[0].populated = 0;
    pair.sensors[0].serialNumber = 7;
    labels = pair.Judge();
    EXPECT_EQ(labels.serial.text, "Serial number consistency OK");
    EXPECT_EQ(labels.reference.text, "REFERENCE readings inside limits");
    EXPECT_FALSE(labels.reference.red);
    EXPECT_FALSE(labels.counters.red);
}

TEST(Consistency, AllThreeWarningsTogether)
{
    // An odd serial on sensor 0, a zero reference on sensor 1 and a sensor overflow on sensor 1
    // each trip a different rule, so all three labels turn red at once.
    Pair pair;
    pair.sensors[0].serialNumber = 3;
    pair.sensors[1].fref = 0.0;
    pair.sensors[1].sensOverflow = 1;
    const sConsistencyLabels labels = pair.Judge();
    EXPECT_EQ(labels.serial.text, "Warning! Some serial numbers are not consistent!!!");
    EXPECT_EQ(labels.reference.text, kKrv21aWarning);
    EXPECT_EQ(labels.counters.text, "Warning! some counters are overflown!!");
    EXPECT_TRUE(labels.serial.red && labels.reference.red && labels.counters.red);
}
