#include "frame/ConfigTables.h"

#include "frame/RegisterMap.h"
#include "layouts/Ids.h"

namespace {

using C = eConfigControl;

// Packing order matters where rows share bits: "Sens" comes after "E9S" and
// "NEIDCM" and decides them.
const sConfigField kKrv21aFields[] = {
    {ID_KRV21A_E9S,         C::Check,  reg::kConfig0C,    reg::kE9s},
    {ID_KRV21A_SNRF,        C::Check,  reg::kConfig0C,    reg::kSnrf},
    {ID_KRV21A_NEIDCM,      C::Check,  reg::kConfig0C,    reg::kNeidcm},
    {ID_KRV21A_ENOSC,       C::Check,  reg::kConfig0C,    reg::kEnosc},
    {ID_KRV21A_NELF,        C::Check,  reg::kConfig0C,    reg::kNelf},
    {ID_KRV21A_ENTEMP,      C::Check,  reg::kConfig0C,    reg::kEntemp},
    {ID_KRV21A_NEBUF,       C::Check,  reg::kConfig0C,    reg::kNebuf},
    {ID_FORCECH,            C::Check,  reg::kConfig0C,    reg::kForcech21A},
    {ID_KRV21A_NASNR,       C::Check,  reg::kConfig0D,    reg::kNasnr},
    {ID_ECH,                C::Check,  reg::kConfig0D,    reg::kEch},
    {ID_KRV21A_MINTOC,      C::Check,  reg::kConfig0E,    reg::kMintoc},
    {ID_KRV21A_EDIRT,       C::Check,  reg::kConfig0E,    reg::kEdirt},
    {ID_KRV21A_LOWN,        C::Check,  reg::kConfig0E,    reg::kLown},
    {ID_KRV21A_DANFG,       C::Check,  reg::kConfig0E,    reg::kDanfg21A},
    {ID_KRV21A_CHFILT,      C::Check,  reg::kConfig0E,    reg::kChfilt21A},
    {ID_KRV21A_STD,         C::Check,  reg::kConfig0E,    reg::kStd21A},
    {ID_KRV21A_ENITEST,     C::Check,  reg::kZapControl,  reg::kEnitest21A},
    {ID_KRV21A_TZAP,        C::Check,  reg::kZapControl,  reg::kTzap21A},
    {ID_KRV21A_SWSNRF,      C::Check,  reg::kZapControl,  reg::kSwsnrf21A},
    {ID_KRV21A_TCNT,        C::Check,  reg::kZapControl,  reg::kTcnt21A},
    {ID_KRV21A_NEN3V,       C::Check,  reg::kConfig0B,    reg::kNen3v21A},
    {ID_REF,                C::Spin,   reg::kConfig0B,    reg::kRefMask21A},
    {ID_TDIV,               C::Spin,   reg::kConfig0B,    reg::kTdivMask21A},
    {ID_RECHARGE_TARGET,    C::Spin,   reg::kTarget,      reg::kTarg21AMask},
    {ID_RECHARGE_THRESHOLD, C::Spin,   reg::kThreshold,   reg::kTarg21AMask},
    {ID_WINDOW_TIME,        C::Choice, reg::kConfig0B,    reg::kTwinMask},
    {ID_KRV21A_OUTPUT_MODE, C::Choice, reg::kConfig0E,    reg::kOutsel21A},
    {ID_CHARGE_MODE,        C::Choice, reg::kConfig0D,    reg::kChmodeMask21A},
    {ID_WINDOW_MODE,        C::Choice, reg::kConfig0E,    reg::kWmode},
    {ID_SENS,               C::Sens,   reg::kConfig0C,    reg::kE9s | reg::kNeidcm},
};

const sConfigField kKrv31aFields[] = {
    {ID_KRV31A_E9S,         C::Check,  reg::kConfig0C,    reg::kE9s},
    {ID_KRV31A_SNRF,        C::Check,  reg::kConfig0C,    reg::kSnrf},
    {ID_KRV31A_NEIDCM,      C::Check,  reg::kConfig0C,    reg::kNeidcm},
    {ID_KRV31A_ENOSC,       C::Check,  reg::kConfig0C,    reg::kEnosc},
    {ID_KRV31A_NELF,        C::Check,  reg::kConfig0C,    reg::kNelf},
    {ID_KRV31A_ENTEMP,      C::Check,  reg::kConfig0C,    reg::kEntemp},
    {ID_KRV31A_NEBUF,       C::Check,  reg::kConfig0C,    reg::kNebuf},
    {ID_KRV31A_NASNR,       C::Check,  reg::kConfig0D,    reg::kNasnr},
    {ID_KRV31A_EDIRT,       C::Check,  reg::kConfig0E,    reg::kEdirt},
    {ID_KRV31A_LOWN,        C::Check,  reg::kConfig0E,    reg::kLown},
    {ID_KRV31A_MINTOC,      C::Check,  reg::kConfig0E,    reg::kMintoc},
    {ID_KRV31A_E2V,         C::Check,  reg::kConfig0D,    reg::kE2v31A},
    {ID_KRV31A_ENMC,        C::Check,  reg::kConfig0D,    reg::kEnmc31A},
    {ID_KRV31A_EAWR,        C::Check,  reg::kConfig0B,    reg::kEawr31A},
    {ID_KRV31A_EVBCHP,      C::Check,  reg::kConfig0B,    reg::kEvbchp31A},
    {ID_KRV31A_NCHP,        C::Check,  reg::kConfig0B,    reg::kNchp31A},
    {ID_KRV31A_ENDCH,       C::Check,  reg::kConfig0B,    reg::kEndch31A},
    {ID_KRV31A_FCH,         C::Check,  reg::kConfig0C,    reg::kFch31A},
    {ID_KRV31A_EPWR,        C::Check,  reg::kConfig0D,    reg::kEpwr31A},
    {ID_ECH,                C::Check,  reg::kConfig0D,    reg::kEch},
    {ID_KRV31A_SET,         C::Spin,   reg::kConfig0D,    reg::kSetMask31A},
    {ID_TDIV,               C::Spin,   reg::kConfig0B,    reg::kTdivMask31A},
    {ID_RECHARGE_TARGET,    C::Spin,   reg::kTarget,      reg::kTarg31AMask},
    {ID_RECHARGE_THRESHOLD, C::Spin,   reg::kThreshold,   reg::kTarg31AMask},
    {ID_WINDOW_TIME,        C::Choice, reg::kConfig0B,    reg::kTwinMask},
    {ID_WINDOW_MODE,        C::Choice, reg::kConfig0E,    reg::kWmode},
    {ID_SENS,               C::Sens,   reg::kConfig0C,    reg::kE9s | reg::kNeidcm},
};

const sConfigTable kKrv21aTable = {
    kKrv21aFields, sizeof kKrv21aFields / sizeof kKrv21aFields[0],
    true, true, true, reg::kTarg21AMask, reg::kTdivMask21A, reg::kUnitCounts21A, reg::kTdivStep21A,
};

const sConfigTable kKrv31aTable = {
    kKrv31aFields, sizeof kKrv31aFields / sizeof kKrv31aFields[0],
    false, false, false, reg::kTarg31AMask, reg::kTdivMask31A, reg::kUnitCounts31A, reg::kTdivStep31A,
};

} // namespace

const sConfigTable* ConfigTableFor(uint8_t sensorType)
{
    switch (sensorType) {
    case SENSOR_KRV21A: return &kKrv21aTable;
    case SENSOR_KRV31A: return &kKrv31aTable;
    default:            return nullptr;
    }
}

void PackField(sRegImage& image, const sConfigField& field, int value)
{
    if (value < 0)
        return;
    uint8_t& byte = image[field.reg];
    switch (field.control) {
    case eConfigControl::Check:
        byte = static_cast<uint8_t>((byte & ~field.mask) | (value ? field.mask : 0));
        break;
    case eConfigControl::Spin:
    case eConfigControl::Choice:
        byte = static_cast<uint8_t>((byte & ~field.mask) |
                                    ((static_cast<unsigned>(value) << MaskShift(field.mask)) & field.mask));
        break;
    case eConfigControl::Sens:
        byte = static_cast<uint8_t>((byte & ~field.mask) |
                                    (value == kSensHigh ? reg::kE9s : reg::kNeidcm));
        break;
    }
}

int SensItemFromBits(bool e9s, bool neidcm, int current)
{
    if (e9s && !neidcm)
        return kSensHigh;
    if (!e9s && neidcm)
        return kSensLow;
    return current;
}

int FieldValue(const sRegImage& image, const sConfigField& field, int current)
{
    const uint8_t byte = image[field.reg];
    switch (field.control) {
    case eConfigControl::Check:
        return (byte & field.mask) ? 1 : 0;
    case eConfigControl::Spin:
    case eConfigControl::Choice:
        return (byte & field.mask) >> MaskShift(field.mask);
    case eConfigControl::Sens:
        return SensItemFromBits(byte & reg::kE9s, byte & reg::kNeidcm, current);
    }
    return current;
}

uint8_t ThresholdBelowTarget(uint8_t threshold, uint8_t target)
{
    if (threshold < target)
        return threshold;
    return target == 0 ? 0 : static_cast<uint8_t>(target - 1);
}

void PackConfig(const sConfigTable& table, const ConfigValues& values, sRegImage& image)
{
    for (size_t n = 0; n < table.count && n < values.size(); ++n)
        PackField(image, table.fields[n], values[n]);
    if (table.thresholdBelowTarget)
        image[reg::kThreshold] = ThresholdBelowTarget(image[reg::kThreshold], image[reg::kTarget]);
}

void UnpackConfig(const sConfigTable& table, const sRegImage& image, ConfigValues& values)
{
    values.resize(table.count, kNoSelection);
    for (size_t n = 0; n < table.count; ++n) {
        const sConfigField& field = table.fields[n];
        if (field.control == eConfigControl::Sens && !table.sensFollowsBits)
            continue;
        values[n] = FieldValue(image, field, values[n]);
    }
}
