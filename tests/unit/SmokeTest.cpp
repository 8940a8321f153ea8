/*
 * Checks that the shared measurement state starts out zeroed: sensor type, sensor frequencies,
 * register image and reference limit.
 */
#include <gtest/gtest.h>
#include "frame/State.h"

TEST(MeasurementState, StartsAtZero)
{
    EXPECT_EQ(g_sensorType, 0);
    EXPECT_EQ(g_sensor[0].fref, 0.0);
    EXPECT_EQ(g_regImage[1][0x13], 0);
    EXPECT_EQ(g_limRefHigh, 0.0);
}
