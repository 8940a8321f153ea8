/*
 * Checks the default limits chosen for each chip kind code. Among the codes shown, only the
 * KRV-31A code gets the 65000 to 108000 Hz reference window, and every code gets the same 10 to 70
 * °C span.
 */
#include <gtest/gtest.h>

#include "frame/State.h"
#include "production/Limits.h"

TEST(DefaultLimits, ReferenceWindowFollowsTheChipModelAndLutSpanIsFixed)
{
    struct Case {
        uint8_t kind;
        double  low, high;
    };
    const Case cases[] = {
        {SENSOR_KRV21A, 35000.0, 60000.0},
        {SENSOR_KRV31A, 65000.0, 108000.0},
        // Anything that is not a KRV-31A is judged by the KRV-21A window.
        {SENSOR_QLM, 35000.0, 60000.0},
        {SENSOR_PX4410, 35000.0, 60000.0},
        {SENSOR_UNKNOWN, 35000.0, 60000.0},
        {3, 35000.0, 60000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const sDefaultLimits limits = DefaultLimits(c.kind);
        EXPECT_EQ(limits.refLowHz, c.low);
        EXPECT_EQ(limits.refHighHz, c.high);
        // The span is checked inside the loop, so any code whose span differs would fail here.
        EXPECT_EQ(limits.lutTempLowC, 10);
        EXPECT_EQ(limits.lutTempHighC, 70);
    }
}
