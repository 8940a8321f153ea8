/*
 * Tests DecideSensorType, which picks the sensor kind from the register images of sensor 0 and
 * sensor 1, and FillTypeSuffixes. The cases show three rules in order. A full KRV-21A signature on
 * sensor 0 gives KRV-21A; otherwise a full KRV-31A identity on sensor 1 gives KRV-31A; anything
 * else, including a silent or all-ones bus, falls back to KRV-21A.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/Detection.h"
#include "tests/support/RegImage.h"

namespace {

// Registers 0x05, 0x08 and 0x13 of one chip; everything else reads zero.
sRegImage Chip(uint8_t reg5, uint8_t reg8, uint8_t chipId)
{
    sRegImage image{};
    image[0x05] = reg5;
    image[0x08] = reg8;
    image[0x13] = chipId;
    return image;
}

// Each image sets only registers 0x05, 0x08 and 0x13, and every other register reads zero.
const sRegImage kKrv21a = Chip(0x5C, 0xA4, 0x01);
const sRegImage kKrv31aSensor0 = Chip(0x0C, 0x08, 0x81);
const sRegImage kKrv31aSensor1 = Chip(0x0D, 0x09, 0x83);

struct DetectionCase {
    const char* name;
    sRegImage sensor0;
    sRegImage sensor1;
    uint8_t kind;
};

} // namespace

TEST(SensorKindDetection, DecidesByTheThreeRules)
{
    // Changing any one part of sensor 0's signature stops the first rule, while the low nibbles of
    // registers 0x05 and 0x08 are ignored. A KRV-31A identity counts only when it appears on
    // sensor 1.
    const DetectionCase cases[] = {
        {"KRV-21A signature on both", kKrv21a, kKrv21a, SENSOR_KRV21A},
        {"KRV-31A identity on sensor 1", kKrv31aSensor0, kKrv31aSensor1, SENSOR_KRV31A},
        {"mixed pair falls through", kKrv31aSensor0, Chip(0x50, 0x00, 0x83), SENSOR_KRV21A},
        {"KRV-21A on sensor 0 wins", kKrv21a, kKrv31aSensor1, SENSOR_KRV21A},
        {"no controller answering", sRegImage{}, sRegImage{}, SENSOR_KRV21A},
        {"bus answering only ones", Filled(0xFF), Filled(0xFF), SENSOR_KRV21A},
        // Every part of a signature counts: a sensor 0 missing one part lets sensor 1 decide.
        {"sensor 0 with CHIPID bit 7", Chip(0x5C, 0xA4, 0x81), kKrv31aSensor1, SENSOR_KRV31A},
        {"sensor 0 with REFSIG 4", Chip(0x4C, 0xA4, 0x01), kKrv31aSensor1, SENSOR_KRV31A},
        {"sensor 0 with SENSSIG B", Chip(0x5C, 0xB4, 0x01), kKrv31aSensor1, SENSOR_KRV31A},
        {"low nibbles do not matter", Chip(0x5F, 0xAF, 0x02), kKrv31aSensor1, SENSOR_KRV21A},
        {"sensor 1 without CHIPID bit 7", kKrv31aSensor0, Chip(0x0D, 0x09, 0x03), SENSOR_KRV21A},
        {"sensor 1 with SENSSIG 1", kKrv31aSensor0, Chip(0x0D, 0x19, 0x83), SENSOR_KRV21A},
        {"KRV-31A identity only on sensor 0", kKrv31aSensor1, sRegImage{}, SENSOR_KRV21A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecideSensorType(c.sensor0, c.sensor1), c.kind);
    }
}

TEST(SensorKindDetection, TypeSuffixes)
{
    wxString suffix[kTypeSuffixCount];
    FillTypeSuffixes(suffix);
    // There are seven suffixes, and index 3 and the last index map to empty strings.
    const char* expected[kTypeSuffixCount] = {"_QLM", "_21A", "_31A", "", "_410", "_UNK", ""};
    for (int i = 0; i < kTypeSuffixCount; ++i)
        EXPECT_EQ(suffix[i], expected[i]) << "index " << i;
}
