#include "frame/Conversion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/RegisterMap.h"

namespace {

constexpr int kSignatureShift = 4;

uint8_t Signature(uint8_t topRegister)
{
    return static_cast<uint8_t>((topRegister & reg::kSignatureMask) >> kSignatureShift);
}

uint8_t Flag(bool on)
{
    return on ? 1 : 0;
}

int32_t ClampToInt32(double value)
{
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(value, lo, hi));
}

// The compensated value on the line through rows p and q, with the intercept
// taken at `anchor` (one of the two). Equal x values give no line: the hit
// row's own y stands in, as it does when the arithmetic leaves the doubles.
double LinePoint(const sLutRow& p, const sLutRow& q, const sLutRow& anchor, int column,
                 double fref, double hitY)
{
    const double dx = q.x[column] - p.x[column];
    if (dx == 0.0)
        return hitY;
    const double slope = (q.y[column] - p.y[column]) / dx;
    const double intercept = anchor.y[column] - anchor.x[column] * slope;
    const double value = fref * slope + intercept;
    return std::isfinite(value) ? value : hitY;
}

// A result minus the zero offset. Both are finite, but a compensation file may
// hold offsets near the limit of a double; the difference then stays at the
// limit instead of running out to infinity.
double MinusOffset(double result, double offset)
{
    const double value = result - offset;
    if (std::isfinite(value))
        return value;
    return value > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
}

} // namespace

uint32_t CounterValue(uint8_t low, uint8_t mid, uint8_t high)
{
    return (static_cast<uint32_t>(high & reg::kCountHighBits) << 16) |
           (static_cast<uint32_t>(mid) << 8) | low;
}

double CountsToHz(double counts, double gateMs)
{
    if (!(gateMs > 0.0))
        return 0.0;
    const double hz = counts / (gateMs / 1000.0);
    return std::isfinite(hz) ? hz : 0.0;
}

void DecodeRegisters(const sRegImage& image, uint8_t sensorType, sSensor& rec)
{
    // Detection yields only the two chip models and treats anything unknown as
    // KRV-21A, so the same goes here.
    const bool krv21a = sensorType != SENSOR_KRV31A;
    const uint8_t refTop = image[reg::kRefCount2];
    const uint8_t sensTop = image[reg::kSensCount2];

    rec.refSignatureError = Flag(krv21a && Signature(refTop) != reg::kRefSig21A);
    rec.refCounts = CounterValue(image[reg::kRefCount0], image[reg::kRefCount1], refTop);
    rec.fref = CountsToHz(rec.refCounts, rec.gateMs);
    rec.refOverflow = Flag(refTop & reg::kOverflow);
    rec.refCountValid = Flag(refTop & reg::kValid);

    rec.sensSignatureError = Flag(krv21a && Signature(sensTop) != reg::kSensSig21A);
    rec.sensCounts = CounterValue(image[reg::kSensCount0], image[reg::kSensCount1], sensTop);
    rec.fsens = CountsToHz(rec.sensCounts, rec.gateMs);
    rec.sensOverflow = Flag(sensTop & reg::kOverflow);
    rec.sensCountValid = Flag(sensTop & reg::kValid);

    rec.tempRaw = image[reg::kTemp];
    const uint8_t recharge = image[reg::kRecharge];
    rec.rchcnt = recharge & (krv21a ? reg::kRchcnt21A : reg::kRchcnt31A);
    rec.rchev = Flag(recharge & reg::kRchev);
    rec.chargeRequest = Flag(recharge & reg::kChreq);

    rec.serialNumber = reg::SerialNumberIn(&image[reg::kSerial0]);
    rec.chipId = image[reg::kChipId];
    rec.target = image[reg::kTarget];
    rec.threshold = image[reg::kThreshold];
    rec.externalGate = Flag(image[reg::kConfig0E] & reg::kWmode);
}

void SetPlainResults(sSensor& rec)
{
    rec.frefPlot = rec.fref;
    rec.fsensPlot = rec.fsens;
    rec.rads = rec.fref - rec.fsens;
    rec.radsAvg = rec.rads;
    rec.tid = rec.rads;
    rec.diff = rec.rads;
    rec.temp = rec.tempOffsetOn
                   ? ClampToInt32(static_cast<double>(rec.tempRaw) - rec.tempOffset)
                   : rec.tempRaw;
}

int32_t LutHitRow(const sLutRow* rows, int32_t rowCount, int column, double fref)
{
    int32_t hit = 0;
    for (int32_t r = 0; r < rowCount; ++r) {
        if (rows[r].x[column] < fref)
            break;
        hit = r;
    }
    return hit;
}

int32_t LutExpectedTemp(int32_t tempLow, int32_t tempHigh, int32_t hit, int32_t rowCount)
{
    if (rowCount <= 0)
        return tempLow;
    const uint32_t span = static_cast<uint32_t>(tempHigh) - static_cast<uint32_t>(tempLow);
    const uint32_t step = span * static_cast<uint32_t>(hit) / static_cast<uint32_t>(rowCount);
    return static_cast<int32_t>(static_cast<uint32_t>(tempLow) + step);
}

uint8_t LutQuality(int32_t temp, int32_t expectedTemp)
{
    const double quality =
        kLutFullQuality - std::fabs(static_cast<double>(temp) - static_cast<double>(expectedTemp));
    return static_cast<uint8_t>(static_cast<uint32_t>(ClampToInt32(quality)));
}

sLutResult LutCompensate(const sLutTable& table, int column, double fref, int32_t temp)
{
    const int32_t n = std::max(table.rowCount, 0);
    const int32_t k = LutHitRow(table.rows, n, column, fref);

    sLutResult result{};
    result.frefComp = fref;
    result.hit = static_cast<uint8_t>(k);
    result.quality = LutQuality(temp, LutExpectedTemp(table.tempLow, table.tempHigh, k, n));

    // Without two rows there is no line to follow.
    if (n < 2) {
        result.outOfRange = 1;
        return result;
    }

    const sLutRow* rows = table.rows;
    const double hitY = rows[k].y[column];
    if (k == n - 1) {
        const int32_t first = std::max(k - kLutEdgeSpan, 0);
        result.frefComp = LinePoint(rows[first], rows[k], rows[first], column, fref, hitY);
        result.outOfRange = 1;
        result.overflow = 1;
    } else if (k == 0 && fref > rows[0].x[column]) {
        // Only input beyond the table's top takes the edge line; input between
        // rows 1 and 0 lies inside the table like any other segment.
        const int32_t last = std::min(kLutEdgeSpan, n - 1);
        result.frefComp = LinePoint(rows[0], rows[last], rows[last], column, fref, hitY);
        result.outOfRange = 1;
        result.underflow = 1;
    } else {
        result.frefComp = LinePoint(rows[k], rows[k + 1], rows[k], column, fref, hitY);
    }
    return result;
}

void CompensateSensor(sSensor& rec, const sCompensationInputs& in, const sLutTable& table,
                      int column)
{
    if (in.mode == kCompensationLinear) {
        rec.frefComp = rec.fref * in.linearA + in.linearB;
    } else if (in.mode == kCompensationLut) {
        const sLutResult lut = LutCompensate(table, column, rec.fref, rec.temp);
        rec.frefComp = lut.frefComp;
        rec.lutOutOfRange = lut.outOfRange;
        rec.lutOverflow = lut.overflow;
        rec.lutUnderflow = lut.underflow;
        rec.lutQuality = lut.quality;
        rec.lutHit = lut.hit;
    }
    if (!std::isfinite(rec.frefComp))
        rec.frefComp = rec.fref;

    rec.diff = rec.frefComp - rec.fsens;
    rec.rads = rec.diff / std::max(in.sensitivity, kMinSensitivity);
    rec.tid = MinusOffset(rec.rads, rec.radsOffset);
}

bool AverageRestarts(uint8_t averageStarted, uint8_t started, double cycleCount)
{
    return !averageStarted || !started || cycleCount < 2.0;
}

void UpdateAverage(sSensor& rec, bool restart, int window, int sensitivity)
{
    if (restart) {
        rec.diffAvgState = rec.diff;
        rec.averageStarted = 1;
    } else {
        const double k = std::max(window, kMinAverageWindow);
        double average = (k * rec.diffAvgState + rec.diff) / (k + 1.0);
        if (!std::isfinite(average))
            average = rec.diffAvgState * (k / (k + 1.0)) + rec.diff / (k + 1.0);
        rec.diffAvg = average;
        rec.diffAvgState = average;
    }

    if (rec.averagingOn) {
        if (rec.compensationOn) {
            rec.radsAvg = rec.diffAvg / std::max(sensitivity, kMinSensitivity);
            rec.tid = MinusOffset(rec.radsAvg, rec.radsOffset);
        } else {
            rec.tid = rec.diffAvg;
        }
    }
}
