// The configuration controls and the register images mirror each other through
// the real frame: packing the controls and refreshing the screen from the
// packed images gives back every control.
#include <map>

#include "tests/gui/ConfigFixture.h"

namespace {

enum class eKind { Box, Number, Pick };

// One control of a chip model with the value it gets for sensor 0 and for sensor 1.
struct Control {
    int   idBase;
    eKind kind;
    int   sensor0;
    int   sensor1;
};

// Sensor 0 sets nearly every bit, sensor 1 clears nearly every bit; "Sens"
// and the two boxes it decides agree, so the round trip can keep all three.
const std::vector<Control> kKrv21aControls = {
    {ID_KRV21A_E9S, eKind::Box, 1, 0},      {ID_KRV21A_SNRF, eKind::Box, 1, 0},
    {ID_KRV21A_NEIDCM, eKind::Box, 0, 1},   {ID_KRV21A_ENOSC, eKind::Box, 1, 0},
    {ID_KRV21A_NELF, eKind::Box, 1, 0},     {ID_KRV21A_ENTEMP, eKind::Box, 1, 0},
    {ID_KRV21A_NEBUF, eKind::Box, 1, 0},    {ID_FORCECH, eKind::Box, 1, 0},
    {ID_KRV21A_NASNR, eKind::Box, 1, 0},    {ID_ECH, eKind::Box, 1, 0},
    {ID_KRV21A_MINTOC, eKind::Box, 1, 0},   {ID_KRV21A_EDIRT, eKind::Box, 1, 0},
    {ID_KRV21A_LOWN, eKind::Box, 1, 0},     {ID_KRV21A_DANFG, eKind::Box, 1, 0},
    {ID_KRV21A_CHFILT, eKind::Box, 1, 0},   {ID_KRV21A_STD, eKind::Box, 1, 0},
    {ID_KRV21A_ENITEST, eKind::Box, 1, 0},  {ID_KRV21A_TZAP, eKind::Box, 1, 0},
    {ID_KRV21A_SWSNRF, eKind::Box, 1, 0},   {ID_KRV21A_TCNT, eKind::Box, 1, 0},
    {ID_KRV21A_NEN3V, eKind::Box, 1, 0},
    {ID_REF, eKind::Number, 5, 2},          {ID_TDIV, eKind::Number, 2, 1},
    {ID_RECHARGE_TARGET, eKind::Number, 49, 200},
    {ID_RECHARGE_THRESHOLD, eKind::Number, 40, 17},
    {ID_WINDOW_TIME, eKind::Pick, 2, 3},    {ID_KRV21A_OUTPUT_MODE, eKind::Pick, 1, 0},
    {ID_CHARGE_MODE, eKind::Pick, 1, 2},    {ID_WINDOW_MODE, eKind::Pick, 0, 1},
    {ID_SENS, eKind::Pick, 0, 1},
};

const std::vector<Control> kKrv31aControls = {
    {ID_KRV31A_E9S, eKind::Box, 1, 0},      {ID_KRV31A_SNRF, eKind::Box, 1, 0},
    {ID_KRV31A_NEIDCM, eKind::Box, 0, 1},   {ID_KRV31A_ENOSC, eKind::Box, 1, 0},
    {ID_KRV31A_NELF, eKind::Box, 1, 0},     {ID_KRV31A_ENTEMP, eKind::Box, 1, 0},
    {ID_KRV31A_NEBUF, eKind::Box, 1, 0},    {ID_KRV31A_NASNR, eKind::Box, 1, 0},
    {ID_KRV31A_EDIRT, eKind::Box, 1, 0},    {ID_KRV31A_LOWN, eKind::Box, 1, 0},
    {ID_KRV31A_MINTOC, eKind::Box, 1, 0},   {ID_KRV31A_E2V, eKind::Box, 1, 0},
    {ID_KRV31A_ENMC, eKind::Box, 1, 0},     {ID_KRV31A_EAWR, eKind::Box, 1, 0},
    {ID_KRV31A_EVBCHP, eKind::Box, 1, 0},   {ID_KRV31A_NCHP, eKind::Box, 1, 0},
    {ID_KRV31A_ENDCH, eKind::Box, 1, 0},    {ID_KRV31A_FCH, eKind::Box, 1, 0},
    {ID_KRV31A_EPWR, eKind::Box, 1, 0},     {ID_ECH, eKind::Box, 1, 0},
    {ID_KRV31A_SET, eKind::Number, 5, 2},   {ID_TDIV, eKind::Number, 1, 0},
    {ID_RECHARGE_TARGET, eKind::Number, 25, 31},
    {ID_RECHARGE_THRESHOLD, eKind::Number, 20, 31},
    {ID_WINDOW_TIME, eKind::Pick, 1, 3},    {ID_WINDOW_MODE, eKind::Pick, 0, 1},
    {ID_SENS, eKind::Pick, 0, 1},
};

// Registers 0x09..0x0F and 0x14 after packing those controls over AllOnesConfig().
using Expected = std::map<int, uint8_t>;

const Expected kKrv21aSensor0 = {{0x09, 0x31}, {0x0A, 0x28}, {0x0B, 0xDA}, {0x0C, 0xFB},
                                 {0x0D, 0xFD}, {0x0E, 0xFE}, {0x0F, 0x5A}, {0x14, 0xFF}};
const Expected kKrv21aSensor1 = {{0x09, 0xC8}, {0x0A, 0x11}, {0x0B, 0x2D}, {0x0C, 0x04},
                                 {0x0D, 0xAE}, {0x0E, 0x01}, {0x0F, 0x5A}, {0x14, 0xF0}};
// KRV-31A keeps bits 5-7 of 0x09 and 0x0A, bit 1 of 0x0B, bits 4-7 of 0x0E and
// all of 0x14; a threshold equal to the target stays.
const Expected kKrv31aSensor0 = {{0x09, 0xF9}, {0x0A, 0xF4}, {0x0B, 0xF7}, {0x0C, 0xFB},
                                 {0x0D, 0xFD}, {0x0E, 0xFE}, {0x0F, 0x5A}, {0x14, 0xF0}};
const Expected kKrv31aSensor1 = {{0x09, 0xFF}, {0x0A, 0xFF}, {0x0B, 0x0E}, {0x0C, 0x04},
                                 {0x0D, 0x02}, {0x0E, 0xF1}, {0x0F, 0x5A}, {0x14, 0xF0}};

struct RoundTripCase {
    const char*                 name;
    uint8_t                     kind;
    bool                        syncConfig;
    const std::vector<Control>* controls;
    const Expected*             image0;
    const Expected*             image1;
};

// gtest names the case instead of dumping its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

const RoundTripCase kRoundTrips[] = {
    {"Krv21a", SENSOR_KRV21A, false, &kKrv21aControls, &kKrv21aSensor0, &kKrv21aSensor1},
    {"Krv21aSync", SENSOR_KRV21A, true, &kKrv21aControls, &kKrv21aSensor0, &kKrv21aSensor1},
    {"Krv31a", SENSOR_KRV31A, false, &kKrv31aControls, &kKrv31aSensor0, &kKrv31aSensor1},
    {"Krv31aSync", SENSOR_KRV31A, true, &kKrv31aControls, &kKrv31aSensor0, &kKrv31aSensor1},
};

class ConfigRoundTripTest : public ConfigFrameTest,
                            public ::testing::WithParamInterface<RoundTripCase> {
protected:
    int ValueOf(const Control& c, int s)
    {
        const int id = c.idBase + s;
        switch (c.kind) {
        case eKind::Box:    return CheckAt(id)->GetValue() ? 1 : 0;
        case eKind::Number: return SpinAt(id)->GetValue();
        case eKind::Pick:   return ComboAt(id)->GetSelection();
        }
        return -1;
    }

    void SetValueOf(const Control& c, int s, int value)
    {
        const int id = c.idBase + s;
        switch (c.kind) {
        case eKind::Box:    CheckAt(id)->SetValue(value != 0); break;
        case eKind::Number: SpinAt(id)->SetValue(value); break;
        case eKind::Pick:   ComboAt(id)->SetSelection(value); break;
        }
    }

    // Another value the control can hold.
    int OtherValue(const Control& c, int s, int value)
    {
        if (c.kind == eKind::Pick)
            return (value + 1) % static_cast<int>(ComboAt(c.idBase + s)->GetCount());
        return value == 0 ? 1 : 0;
    }
};

} // namespace

TEST_P(ConfigRoundTripTest, PackingAndRefreshKeepEveryControl)
{
    const RoundTripCase& rt = GetParam();
    StartWith(rt.kind);
    for (const Control& c : *rt.controls)
        for (int s = 0; s < kSensorCount; ++s)
            ASSERT_NE(frame->FindInWindowTree(frame, c.idBase + s), nullptr) << c.idBase + s;

    g_regImage[0] = g_regImage[1] = AllOnesConfig();
    frame->GetSyncConfigCheck()->SetValue(rt.syncConfig);
    for (const Control& c : *rt.controls) {
        SetValueOf(c, 0, c.sensor0);
        SetValueOf(c, 1, c.sensor1);
    }

    frame->ReadConfigControls();
    const Expected* expected[kSensorCount] = {rt.image0, rt.image1};
    for (int s = 0; s < kSensorCount; ++s)
        for (const auto& [address, byte] : *expected[s])
            EXPECT_EQ(g_regImage[s][address], byte) << "sensor " << s << " register " << address;

    // Every control shows something else before the refresh has to bring it back.
    for (const Control& c : *rt.controls)
        for (int s = 0; s < kSensorCount; ++s)
            SetValueOf(c, s, OtherValue(c, s, ValueOf(c, s)));
    frame->RefreshSensorPanels();

    for (const Control& c : *rt.controls) {
        for (int s = 0; s < kSensorCount; ++s) {
            const int packed = s == 0 ? c.sensor0 : c.sensor1;
            // KRV-31A's refresh leaves the "Sens" choice as it finds it.
            const int shown = (c.idBase == ID_SENS && rt.kind == SENSOR_KRV31A)
                                  ? OtherValue(c, s, packed) : packed;
            EXPECT_EQ(ValueOf(c, s), shown) << "control " << c.idBase + s;
        }
    }
    EXPECT_TRUE(sim::Writes(0).empty()) << "setting controls from the images must not reach the chips";
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ConfigRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// Each single box owns exactly its one bit, of its own sensor only: a table of
// every box, so two boxes with swapped masks cannot both pass. "E9S" and
// "NEIDCM" are left to the "Sens" choice, which decides them.
namespace {

struct BoxBit {
    int     idBase;
    int     address;
    uint8_t mask;
};

const BoxBit kKrv21aBoxes[] = {
    {ID_KRV21A_NEN3V, 0x0B, 0x80},  {ID_KRV21A_SNRF, 0x0C, 0x02},   {ID_KRV21A_ENOSC, 0x0C, 0x08},
    {ID_KRV21A_NELF, 0x0C, 0x10},   {ID_KRV21A_ENTEMP, 0x0C, 0x20}, {ID_KRV21A_NEBUF, 0x0C, 0x40},
    {ID_FORCECH, 0x0C, 0x80},       {ID_KRV21A_NASNR, 0x0D, 0x10},  {ID_ECH, 0x0D, 0x40},
    {ID_KRV21A_MINTOC, 0x0E, 0x02}, {ID_KRV21A_EDIRT, 0x0E, 0x04},  {ID_KRV21A_LOWN, 0x0E, 0x08},
    {ID_KRV21A_DANFG, 0x0E, 0x10},  {ID_KRV21A_CHFILT, 0x0E, 0x20}, {ID_KRV21A_STD, 0x0E, 0x80},
    {ID_KRV21A_ENITEST, 0x14, 0x01}, {ID_KRV21A_TZAP, 0x14, 0x02},  {ID_KRV21A_SWSNRF, 0x14, 0x04},
    {ID_KRV21A_TCNT, 0x14, 0x08},
};

const BoxBit kKrv31aBoxes[] = {
    {ID_KRV31A_ENDCH, 0x0B, 0x10},  {ID_KRV31A_NCHP, 0x0B, 0x20},   {ID_KRV31A_EVBCHP, 0x0B, 0x40},
    {ID_KRV31A_EAWR, 0x0B, 0x80},   {ID_KRV31A_SNRF, 0x0C, 0x02},   {ID_KRV31A_ENOSC, 0x0C, 0x08},
    {ID_KRV31A_NELF, 0x0C, 0x10},   {ID_KRV31A_ENTEMP, 0x0C, 0x20}, {ID_KRV31A_NEBUF, 0x0C, 0x40},
    {ID_KRV31A_FCH, 0x0C, 0x80},    {ID_KRV31A_E2V, 0x0D, 0x08},    {ID_KRV31A_NASNR, 0x0D, 0x10},
    {ID_KRV31A_EPWR, 0x0D, 0x20},   {ID_ECH, 0x0D, 0x40},           {ID_KRV31A_ENMC, 0x0D, 0x80},
    {ID_KRV31A_MINTOC, 0x0E, 0x02}, {ID_KRV31A_EDIRT, 0x0E, 0x04},  {ID_KRV31A_LOWN, 0x0E, 0x08},
};

class SingleBoxTest : public KindFrameTest {
protected:
    std::vector<BoxBit> Boxes() const
    {
        return Krv31a() ? std::vector<BoxBit>(std::begin(kKrv31aBoxes), std::end(kKrv31aBoxes))
                        : std::vector<BoxBit>(std::begin(kKrv21aBoxes), std::end(kKrv21aBoxes));
    }
};

} // namespace

TEST_P(SingleBoxTest, EachBoxSetsItsOwnBitOfItsOwnSensor)
{
    StartWithKind();
    frame->GetSyncConfigCheck()->SetValue(false);
    sRegImage cleared{};
    cleared[0x09] = 20;
    cleared[0x0A] = 10;
    ShowImages(cleared, cleared);
    for (const BoxBit& b : Boxes())
        for (int s = 0; s < kSensorCount; ++s)
            CheckAt(b.idBase + s)->SetValue(false);
    frame->ReadConfigControls();
    const sRegImage base[kSensorCount] = {g_regImage[0], g_regImage[1]};

    for (const BoxBit& b : Boxes()) {
        for (int s = 0; s < kSensorCount; ++s) {
            SCOPED_TRACE(testing::Message() << "box " << b.idBase + s);
            ASSERT_NE(CheckAt(b.idBase + s), nullptr);
            CheckAt(b.idBase + s)->SetValue(true);
            frame->ReadConfigControls();
            for (int k = 0; k < kSensorCount; ++k) {
                for (int a : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x14}) {
                    const uint8_t flipped = (k == s && a == b.address) ? b.mask : 0;
                    EXPECT_EQ(g_regImage[k][a] ^ base[k][a], flipped)
                        << "sensor " << k << " register " << a;
                }
            }
            CheckAt(b.idBase + s)->SetValue(false);
            g_regImage[0] = base[0];
            g_regImage[1] = base[1];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, SingleBoxTest, ::testing::Values(SENSOR_KRV21A, SENSOR_KRV31A),
                         KindName);

// The threshold shown is the one packed: the KRV-21A rule keeps it below the
// target, and a target of 0 gives a threshold of 0.
TEST_F(ConfigFrameTest, Krv21aThresholdRuleShowsOnTheSpin)
{
    StartWith(SENSOR_KRV21A);
    const struct {
        int target, threshold, packed;
    } cases[] = {{40, 40, 39}, {40, 200, 39}, {40, 39, 39}, {1, 1, 0}, {0, 0, 0}, {0, 17, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << "/" << c.threshold);
        frame->GetRechargeTargetSpin(0)->SetValue(c.target);
        frame->GetRechargeThresholdSpin(0)->SetValue(c.threshold);
        frame->ReadConfigControls();
        frame->RefreshSensorPanels();
        EXPECT_EQ(g_regImage[0][0x0A], c.packed);
        EXPECT_EQ(frame->GetRechargeThresholdSpin(0)->GetValue(), c.packed);
        EXPECT_EQ(frame->GetRechargeTargetSpin(0)->GetValue(), c.target);
    }
}

class SensRuleTest : public KindFrameTest {};

// Ticking "E9S" alone changes nothing: the "Sens" choice decides the bit, and
// the refresh shows the box as the image holds it.
TEST_P(SensRuleTest, SensChoiceOverridesTheE9sBox)
{
    StartWithKind();
    const int e9s = Krv31a() ? ID_KRV31A_E9S : ID_KRV21A_E9S;
    const int neidcm = Krv31a() ? ID_KRV31A_NEIDCM : ID_KRV21A_NEIDCM;
    frame->GetSensCombo(1)->SetSelection(1);   // "LSENS"
    CheckAt(e9s + 1)->SetValue(true);
    CheckAt(neidcm + 1)->SetValue(false);
    frame->ReadConfigControls();
    EXPECT_EQ(g_regImage[1][0x0C] & 0x05, 0x04);
    frame->RefreshSensorPanels();
    EXPECT_FALSE(CheckAt(e9s + 1)->GetValue());
    EXPECT_TRUE(CheckAt(neidcm + 1)->GetValue());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, SensRuleTest,
                         ::testing::Values<uint8_t>(SENSOR_KRV21A, SENSOR_KRV31A), KindName);
