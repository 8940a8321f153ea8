/*
 * Checks that ApplySensorDefaults writes fixed configuration bytes for KRV-21A and KRV-31A into
 * registers 0x09 to 0x0F and nowhere else, and writes nothing for other kinds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frame/SensorDefaults.h"

namespace {

// A sentinel in every register, so that any register the call writes reads differently, unless it
// writes 0xEE itself.
constexpr uint8_t kUntouched = 0xEE;

sRegImage Prefilled()
{
    sRegImage image{};
    std::fill(std::begin(image.reg), std::end(image.reg), kUntouched);
    return image;
}

std::vector<uint8_t> ConfigBlock(const sRegImage& image)
{
    // Seven bytes, 0x09 up to but not including 0x10.
    return {image.reg + 0x09, image.reg + 0x10};
}

// Everything outside 0x09..0x0F must be left as it was.
void ExpectOutsideBlockUntouched(const sRegImage& image)
{
    for (int a = 0; a < 64; ++a) {
        if (a >= 0x09 && a <= 0x0F)
            continue;
        EXPECT_EQ(image[a], kUntouched) << "register " << a;
    }
}

} // namespace

TEST(SensorDefaults, Krv21aBytes)
{
    sRegImage image = Prefilled();
    ApplySensorDefaults(SENSOR_KRV21A, image);
    EXPECT_EQ(ConfigBlock(image),
              (std::vector<uint8_t>{0x31, 0x1D, 0x42, 0x79, 0x01, 0x33, 0x00}));
    ExpectOutsideBlockUntouched(image);
}

TEST(SensorDefaults, Krv31aBytesKeepThreshold)
{
    sRegImage image = Prefilled();
    ApplySensorDefaults(SENSOR_KRV31A, image);
    EXPECT_EQ(ConfigBlock(image),
              (std::vector<uint8_t>{0x0B, kUntouched, 0xC8, 0x79, 0x04, 0x06, 0x00}));
    ExpectOutsideBlockUntouched(image);

    // At start-up the image is zero, so the first write sends THRES 0.
    sRegImage fresh{};
    ApplySensorDefaults(SENSOR_KRV31A, fresh);
    EXPECT_EQ(fresh[0x0A], 0);
}

TEST(SensorDefaults, OtherKindsHaveNone)
{
    // SENSOR_UNKNOWN is included: every kind without defaults leaves all seven bytes at the
    // sentinel.
    for (uint8_t kind : {SENSOR_QLM, SENSOR_PX4410, SENSOR_UNKNOWN}) {
        sRegImage image = Prefilled();
        ApplySensorDefaults(kind, image);
        EXPECT_EQ(ConfigBlock(image), std::vector<uint8_t>(7, kUntouched)) << int(kind);
    }
}
