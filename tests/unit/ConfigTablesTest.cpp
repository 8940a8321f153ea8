// Packing controls into register images and showing images on the controls.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "frame/ConfigTables.h"
#include "layouts/Ids.h"

namespace {

// Register bytes of an image; every other byte is zero.
using Bytes = std::map<uint8_t, uint8_t>;

// A full image: zero everywhere except the listed addresses.
sRegImage MakeImage(const Bytes& bytes)
{
    sRegImage image{};
    for (const auto& [address, value] : bytes)
        image[address] = value;
    return image;
}

// The bits each kind's controls own, written down from the register maps and
// independent of the tables under test.
const Bytes kNamedBits21A = {{0x09, 0xFF}, {0x0A, 0xFF}, {0x0B, 0xFF}, {0x0C, 0xFF},
                             {0x0D, 0x53}, {0x0E, 0xFF}, {0x14, 0x0F}};
// KRV-31A controls own only the low five bits of 0x09 and 0x0A, and only the low nibble of 0x0E.
// Nothing in 0x14 belongs to them, unlike KRV-21A.
const Bytes kNamedBits31A = {{0x09, 0x1F}, {0x0A, 0x1F}, {0x0B, 0xFD}, {0x0C, 0xFF},
                             {0x0D, 0xFF}, {0x0E, 0x0F}};

// Registers 0x09 through 0x14 as two-digit hex, in address order. Used both for comparison and as
// a trace label. buf fits "XX " plus the terminator.
std::string Dump(const sRegImage& image)
{
    std::string out;
    char buf[8];
    for (int a = 0x09; a <= 0x14; ++a) {
        std::snprintf(buf, sizeof buf, "%02X ", image[a]);
        out += buf;
    }
    return out;
}

// Records a test failure when the kind has no table.
const sConfigTable& Table(uint8_t kind)
{
    const sConfigTable* table = ConfigTableFor(kind);
    EXPECT_NE(table, nullptr);
    return *table;
}

// Values are indexed like table.fields, so the slot is found by the position of the field with
// this idBase. An unknown id records a failure and returns a shared static, so the caller's write
// still has a target.
int& Value(const sConfigTable& table, ConfigValues& values, int idBase)
{
    for (size_t n = 0; n < table.count; ++n)
        if (table.fields[n].idBase == idBase)
            return values[n];
    ADD_FAILURE() << "no control " << idBase;
    static int none;
    return none;
}

// All values start as kNoSelection, and the Sens choice is set before unpacking. Later tests show
// KRV-21A may replace that choice from the image, while KRV-31A keeps it.
ConfigValues Unpacked(const sConfigTable& table, const sRegImage& image, int sens = kNoSelection)
{
    ConfigValues values(table.count, kNoSelection);
    Value(table, values, ID_SENS) = sens;
    UnpackConfig(table, image, values);
    return values;
}

// Image -> controls -> image. The controls are packed onto an image whose named
// bits are all inverted, so every named bit must come from a control and every
// other bit must be left as it was.
void ExpectRoundTrip(uint8_t kind, const Bytes& named, const Bytes& bytes)
{
    const sConfigTable& table = Table(kind);
    const sRegImage image = MakeImage(bytes);
    const ConfigValues values = Unpacked(table, image);

    sRegImage scrambled = image;
    for (const auto& [address, mask] : named)
        scrambled[address] ^= mask;
    // Packing the values shown from the original image must restore every flipped bit.
    PackConfig(table, values, scrambled);

    EXPECT_EQ(Dump(scrambled), Dump(image));
    // Checks all 64 registers, beyond the dumped range, so a write outside the listed fields is
    // also caught.
    for (int a = 0; a < 64; ++a)
        EXPECT_EQ(scrambled[a], image[a]) << "register " << a;
}

} // namespace

TEST(ConfigTables, OnlyTheTwoChipModelsHaveTables)
{
    EXPECT_NE(ConfigTableFor(SENSOR_KRV21A), nullptr);
    EXPECT_NE(ConfigTableFor(SENSOR_KRV31A), nullptr);
    // Every other kind, including 0 and 200, has no table.
    for (uint8_t kind : {0, 3, 4, 5, 200})
        EXPECT_EQ(ConfigTableFor(kind), nullptr) << int(kind);
}

TEST(ConfigTables, Krv21aImagesSurviveShowingAndPacking)
{
    // Each image must come back unchanged after being shown on the controls and packed again.
    const Bytes images[] = {
        // the start-up defaults
        {{0x09, 0x31}, {0x0A, 0x1D}, {0x0B, 0x42}, {0x0C, 0x79}, {0x0D, 0x01}, {0x0E, 0x33}},
        // everything set that may be, HSENS, unnamed bits of 0x0D and 0x14 set too
        {{0x09, 0xFF}, {0x0A, 0xFE}, {0x0B, 0xFF}, {0x0C, 0xFB}, {0x0D, 0xFF}, {0x0E, 0xFF},
         {0x0F, 0xFF}, {0x14, 0xFF}},
        // alternating bits, LSENS, charge mode "Bit control"
        {{0x09, 0x80}, {0x0A, 0x7F}, {0x0B, 0xA5}, {0x0C, 0x56}, {0x0D, 0xAE}, {0x0E, 0x5A},
         {0x14, 0xA5}},
        {{0x09, 0x01}, {0x0A, 0x00}, {0x0B, 0x5A}, {0x0C, 0xA9}, {0x0D, 0x13}, {0x0E, 0xA5},
         {0x14, 0x5A}},
        // target 0 with threshold 0
        {{0x0C, 0x01}},
    };
    for (const Bytes& bytes : images) {
        SCOPED_TRACE(Dump(MakeImage(bytes)));
        ExpectRoundTrip(SENSOR_KRV21A, kNamedBits21A, bytes);
    }
}

TEST(ConfigTables, Krv31aImagesSurviveShowingAndPacking)
{
    // With no "Sens" selection the E9S and NEIDCM boxes alone decide bits 0 and 2.
    const Bytes images[] = {
        {{0x09, 0x0B}, {0x0B, 0xC8}, {0x0C, 0x79}, {0x0D, 0x04}, {0x0E, 0x06}},
        {{0x09, 0xFF}, {0x0A, 0xFF}, {0x0B, 0xFF}, {0x0C, 0xFF}, {0x0D, 0xFF}, {0x0E, 0xFF},
         {0x14, 0xFF}},
        {{0x09, 0xA1}, {0x0A, 0x55}, {0x0B, 0x5A}, {0x0C, 0xA6}, {0x0D, 0x5B}, {0x0E, 0xA5}},
        {{0x09, 0x5E}, {0x0A, 0xAA}, {0x0B, 0xA5}, {0x0C, 0x59}, {0x0D, 0xA4}, {0x0E, 0x5A}},
    };
    for (const Bytes& bytes : images) {
        SCOPED_TRACE(Dump(MakeImage(bytes)));
        ExpectRoundTrip(SENSOR_KRV31A, kNamedBits31A, bytes);
    }
}

TEST(ConfigTables, ControlsShowTheFieldsOfTheDefaults)
{
    const sConfigTable& t21 = Table(SENSOR_KRV21A);
    ConfigValues v21 = Unpacked(t21, MakeImage({{0x09, 0x31}, {0x0A, 0x1D}, {0x0B, 0x42},
                                                {0x0C, 0x79}, {0x0D, 0x01}, {0x0E, 0x33}}));
    // Target 49 is 0x31 and threshold 29 is 0x1D, the whole of registers 0x09 and 0x0A.
    EXPECT_EQ(Value(t21, v21, ID_RECHARGE_TARGET), 49);
    EXPECT_EQ(Value(t21, v21, ID_RECHARGE_THRESHOLD), 29);
    EXPECT_EQ(Value(t21, v21, ID_TDIV), 2);
    EXPECT_EQ(Value(t21, v21, ID_REF), 4);
    EXPECT_EQ(Value(t21, v21, ID_WINDOW_TIME), 0);
    EXPECT_EQ(Value(t21, v21, ID_CHARGE_MODE), 1);
    EXPECT_EQ(Value(t21, v21, ID_WINDOW_MODE), 1);
    EXPECT_EQ(Value(t21, v21, ID_KRV21A_OUTPUT_MODE), 0);
    EXPECT_EQ(Value(t21, v21, ID_KRV21A_DANFG), 1);
    EXPECT_EQ(Value(t21, v21, ID_KRV21A_NEN3V), 0);
    EXPECT_EQ(Value(t21, v21, ID_ECH), 0);
    EXPECT_EQ(Value(t21, v21, ID_SENS), kSensHigh);

    const sConfigTable& t31 = Table(SENSOR_KRV31A);
    ConfigValues v31 = Unpacked(t31, MakeImage({{0x09, 0x0B}, {0x0B, 0xC8}, {0x0C, 0x79},
                                                {0x0D, 0x04}, {0x0E, 0x06}}));
    // Target 11 is the low five bits of 0x09 = 0x0B.
    EXPECT_EQ(Value(t31, v31, ID_RECHARGE_TARGET), 11);
    EXPECT_EQ(Value(t31, v31, ID_TDIV), 0);
    EXPECT_EQ(Value(t31, v31, ID_WINDOW_TIME), 2);
    EXPECT_EQ(Value(t31, v31, ID_KRV31A_SET), 4);
    EXPECT_EQ(Value(t31, v31, ID_KRV31A_EVBCHP), 1);
    EXPECT_EQ(Value(t31, v31, ID_KRV31A_EAWR), 1);
    EXPECT_EQ(Value(t31, v31, ID_KRV31A_NCHP), 0);
    EXPECT_EQ(Value(t31, v31, ID_WINDOW_MODE), 0);
    EXPECT_EQ(Value(t31, v31, ID_KRV31A_EDIRT), 1);
}

TEST(ConfigTables, SensChoiceDecidesE9sAndNeidcm)
{
    const sConfigTable& table = Table(SENSOR_KRV21A);

    // An LSENS chip: ticking "E9S" alone changes nothing, and the next refresh
    // shows the box as the image holds it.
    sRegImage image = MakeImage({{0x0C, 0x04}});
    ConfigValues values = Unpacked(table, image);
    EXPECT_EQ(Value(table, values, ID_SENS), kSensLow);
    Value(table, values, ID_KRV21A_E9S) = 1;
    PackConfig(table, values, image);
    EXPECT_EQ(image[0x0C], 0x04);
    UnpackConfig(table, image, values);
    EXPECT_EQ(Value(table, values, ID_KRV21A_E9S), 0);
    EXPECT_EQ(Value(table, values, ID_KRV21A_NEIDCM), 1);

    // Choosing HSENS wins over both boxes; any other item means LSENS.
    struct Case { int e9s, neidcm, sens; uint8_t expected; } cases[] = {
        {1, 1, kSensHigh, 0x01}, {0, 0, kSensHigh, 0x01}, {0, 1, kSensHigh, 0x01},
        {1, 1, kSensLow, 0x04},  {1, 0, kSensLow, 0x04},  {1, 0, 2, 0x04},
        // no selection: the boxes stand
        {1, 1, kNoSelection, 0x05}, {0, 0, kNoSelection, 0x00},
    };
    for (const Case& c : cases) {
        sRegImage img = MakeImage({{0x0C, 0xF0}});
        ConfigValues v(table.count, 0);
        Value(table, v, ID_KRV21A_E9S) = c.e9s;
        Value(table, v, ID_KRV21A_NEIDCM) = c.neidcm;
        Value(table, v, ID_SENS) = c.sens;
        Value(table, v, ID_KRV21A_NEBUF) = 1;
        Value(table, v, ID_KRV21A_NELF) = 1;
        Value(table, v, ID_KRV21A_ENTEMP) = 1;
        Value(table, v, ID_FORCECH) = 1;
        PackConfig(table, v, img);
        EXPECT_EQ(img[0x0C], 0xF0 | c.expected) << c.e9s << c.neidcm << " sens " << c.sens;
    }
}

TEST(ConfigTables, SensChoiceFollowsTheImageOnlyForKrv21a)
{
    // For KRV-21A, 0x01 alone shows HSENS and 0x04 alone shows LSENS. With both bits or neither
    // (0x05, 0x00, 0xFA), the current choice stays, kNoSelection included.
    struct Case { uint8_t reg0C; int current; int shown; } cases[] = {
        {0x01, kSensLow, kSensHigh}, {0x04, kSensHigh, kSensLow},
        {0x05, kSensLow, kSensLow},  {0x05, kSensHigh, kSensHigh},
        {0x00, kSensLow, kSensLow},  {0x00, kNoSelection, kNoSelection},
        {0xFA, kSensHigh, kSensHigh},
    };
    const sConfigTable& t21 = Table(SENSOR_KRV21A);
    for (const Case& c : cases) {
        ConfigValues v = Unpacked(t21, MakeImage({{0x0C, c.reg0C}}), c.current);
        EXPECT_EQ(Value(t21, v, ID_SENS), c.shown) << int(c.reg0C) << " from " << c.current;
    }

    // KRV-31A leaves the choice alone; the next packing then applies it, so an
    // LSENS image goes back out as HSENS while the choice shows "HSENS".
    const sConfigTable& t31 = Table(SENSOR_KRV31A);
    // The image holds LSENS, yet the HSENS choice and a NEIDCM tick are shown. Packing then writes
    // 0x01.
    sRegImage image = MakeImage({{0x0C, 0x04}});
    ConfigValues v = Unpacked(t31, image, kSensHigh);
    EXPECT_EQ(Value(t31, v, ID_SENS), kSensHigh);
    EXPECT_EQ(Value(t31, v, ID_KRV31A_NEIDCM), 1);
    PackConfig(t31, v, image);
    EXPECT_EQ(image[0x0C], 0x01);
}

TEST(ConfigTables, Krv21aThresholdStaysBelowTarget)
{
    const sConfigTable& table = Table(SENSOR_KRV21A);
    // The threshold is written as the smaller of threshold and target - 1, never below 0. So
    // 40/200 gives 39, 255/255 gives 254, 1/1 gives 0, and 0/17 gives 0.
    struct Case { int target, threshold; uint8_t written; } cases[] = {
        {40, 40, 39}, {40, 200, 39}, {40, 39, 39}, {40, 0, 0}, {255, 255, 254},
        {1, 1, 0}, {0, 0, 0}, {0, 17, 0},
    };
    for (const Case& c : cases) {
        sRegImage image{};
        ConfigValues values(table.count, 0);
        Value(table, values, ID_RECHARGE_TARGET) = c.target;
        Value(table, values, ID_RECHARGE_THRESHOLD) = c.threshold;
        PackConfig(table, values, image);
        EXPECT_EQ(image[0x09], c.target);
        EXPECT_EQ(image[0x0A], c.written) << c.target << "/" << c.threshold;
    }
}

TEST(ConfigTables, Krv31aRechargeFieldsKeepBits5To7AndHaveNoThresholdRule)
{
    const sConfigTable& table = Table(SENSOR_KRV31A);
    // Bits 5 to 7 of 0x09 and 0x0A are kept. For example, 0xE0 with target 11 gives 0xEB. Values
    // are masked to five bits: 40 becomes 8, giving 0xA8, and 33 becomes 1, giving 0x41.
    struct Case { uint8_t reg09, reg0A; int target, threshold; uint8_t out09, out0A; } cases[] = {
        {0xE0, 0xA0, 11, 5, 0xEB, 0xA5},
        {0xFF, 0x5F, 10, 20, 0xEA, 0x54},   // threshold above target written as set
        {0x00, 0x00, 31, 31, 0x1F, 0x1F},
        {0xA0, 0x40, 40, 33, 0xA8, 0x41},   // values beyond the field stay inside it
    };
    for (const Case& c : cases) {
        sRegImage image = MakeImage({{0x09, c.reg09}, {0x0A, c.reg0A}});
        ConfigValues values = Unpacked(table, image);
        Value(table, values, ID_RECHARGE_TARGET) = c.target;
        Value(table, values, ID_RECHARGE_THRESHOLD) = c.threshold;
        PackConfig(table, values, image);
        EXPECT_EQ(image[0x09], c.out09) << c.target;
        EXPECT_EQ(image[0x0A], c.out0A) << c.threshold;
    }
}

TEST(ConfigTables, ChoiceWithoutSelectionKeepsItsField)
{
    const sConfigTable& table = Table(SENSOR_KRV21A);
    // A choice left at kNoSelection keeps its register bits, so 0x0B, 0x0D and 0x0E come back as
    // they were.
    sRegImage image = MakeImage({{0x09, 0x31}, {0x0B, 0x4E}, {0x0D, 0x02}, {0x0E, 0x41}});
    ConfigValues values = Unpacked(table, image);
    Value(table, values, ID_WINDOW_TIME) = kNoSelection;
    Value(table, values, ID_CHARGE_MODE) = kNoSelection;
    Value(table, values, ID_KRV21A_OUTPUT_MODE) = kNoSelection;
    PackConfig(table, values, image);
    EXPECT_EQ(image[0x0B], 0x4E);
    EXPECT_EQ(image[0x0D], 0x02);
    EXPECT_EQ(image[0x0E], 0x41);
}

TEST(ConfigTables, EachControlOwnsBitsOnce)
{
    // A control listed twice would be packed twice, the later row silently winning.
    for (uint8_t kind : {SENSOR_KRV21A, SENSOR_KRV31A}) {
        const sConfigTable& table = Table(kind);
        for (const sConfigField& field : table) {
            // Every field needs a non-zero mask, a register below 0x15, and an idBase that appears
            // exactly once in its table.
            EXPECT_NE(field.mask, 0) << field.idBase;
            EXPECT_LT(field.reg, 0x15) << field.idBase;
            int uses = 0;
            for (const sConfigField& other : table)
                uses += other.idBase == field.idBase;
            EXPECT_EQ(uses, 1) << field.idBase;
        }
    }
}
