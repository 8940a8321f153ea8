#include "frame/RechargeRules.h"

#include <cmath>

#include "frame/RegisterMap.h"

namespace {

constexpr double kThresholdMarginHz = 20000.0;
constexpr int    kAutoModeBits21A   = 0x01;   // CHMODE "Auto"

// Largest v of `bits` bits with (v << shift) <= x, found bit by bit from the top.
int SuccessiveApproximation(double x, int bits, int shift)
{
    int v = 0;
    for (int b = bits - 1; b >= 0; --b) {
        v += 1 << b;
        if (static_cast<double>(v << shift) > x)
            v -= 1 << b;
    }
    return v;
}

// trunc(v - margin in counts over the gate / counts per unit). Negative, or
// no number at all, gives 0: the byte of a negative value would put the
// threshold above the target on KRV-21A and into the neighbouring bits on
// KRV-31A.
uint8_t ThresholdBelow(int v, double gateMs, int unitCounts)
{
    const double threshold = v - kThresholdMarginHz * (gateMs / 1000.0) / unitCounts;
    if (!(threshold > 0.0))
        return 0;
    return static_cast<uint8_t>(std::trunc(threshold));
}

sAutoTarget AutoTarget21A(double x, double gateMs)
{
    int t;
    if (x <= 32000)
        t = 3;
    else if (x <= 65000)
        t = 2;
    else if (x <= 130000)
        t = 1;
    else
        t = 0;
    const int unit = reg::kUnitCounts21A >> (reg::kTdivStep21A * t);
    const int v = SuccessiveApproximation(x, 8, 10 - t);
    const uint8_t threshold = ThresholdBelow(v, gateMs, unit);
    const int target = v == 255 ? 255 : v + 1;
    return {static_cast<uint8_t>(t), static_cast<uint8_t>(target), threshold};
}

sAutoTarget AutoTarget31A(double x, double gateMs)
{
    const int t = x <= 31700 ? 1 : 0;
    const int shift = 13 - 3 * t;
    const int unit = reg::kUnitCounts31A >> (reg::kTdivStep31A * t);
    int v = SuccessiveApproximation(x, 5, shift);
    // Nearest unit; a tie keeps the lower one.
    if (std::fabs(static_cast<double>((v + 1) << shift) - x) < std::fabs(static_cast<double>(v << shift) - x)
        && v < 31)
        v += 1;
    return {static_cast<uint8_t>(t), static_cast<uint8_t>(v), ThresholdBelow(v, gateMs, unit)};
}

} // namespace

sAutoTarget ComputeAutoTarget(uint8_t sensorType, double refCounts, double gateMs)
{
    if (sensorType == SENSOR_KRV21A)
        return AutoTarget21A(refCounts, gateMs);
    if (sensorType == SENSOR_KRV31A)
        return AutoTarget31A(refCounts, gateMs);
    return {0, 0, 0};
}

void ApplyAutoTarget(sRegImage& image, uint8_t sensorType, const sAutoTarget& result)
{
    if (sensorType == SENSOR_KRV21A) {
        image[reg::kConfig0B] = static_cast<uint8_t>((image[reg::kConfig0B] & ~reg::kTdivMask21A) | result.tdiv);
        image[reg::kTarget] = result.target;
        image[reg::kThreshold] = result.threshold;
    } else if (sensorType == SENSOR_KRV31A) {
        constexpr uint8_t keep = static_cast<uint8_t>(~reg::kTarg31AMask);
        image[reg::kConfig0B] = static_cast<uint8_t>((image[reg::kConfig0B] & ~reg::kTdivMask31A) | result.tdiv);
        image[reg::kTarget] = static_cast<uint8_t>((image[reg::kTarget] & keep) | result.target);
        image[reg::kThreshold] = static_cast<uint8_t>((image[reg::kThreshold] & keep) | result.threshold);
    }
}

void EnableAutoRecharge(sRegImage& image, uint8_t sensorType)
{
    if (sensorType == SENSOR_KRV21A) {
        image[reg::kConfig0D] = static_cast<uint8_t>((image[reg::kConfig0D] & ~reg::kChmodeMask21A)
                                                      | kAutoModeBits21A | reg::kEch);
    } else if (sensorType == SENSOR_KRV31A) {
        image[reg::kConfig0B] |= reg::kEvbchp31A;
        image[reg::kConfig0D] |= reg::kEch;
    }
}

void ForceAutoRecharge(sRegImage& image, uint8_t sensorType)
{
    // Whole registers: the defaults and the controls leave bits 5-7 of a KRV-31A
    // target and threshold at 0, so the byte stands for the field.
    if (sensorType == SENSOR_KRV21A) {
        if (image[reg::kTarget] >= 1)
            image[reg::kThreshold] = static_cast<uint8_t>(image[reg::kTarget] - 1);
    } else if (sensorType == SENSOR_KRV31A) {
        if (image[reg::kTarget] >= 2)
            image[reg::kThreshold] = static_cast<uint8_t>(image[reg::kTarget] - 2);
    }
    EnableAutoRecharge(image, sensorType);
}
