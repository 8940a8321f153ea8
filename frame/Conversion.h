// Turning a sensor's register image into frequencies, temperature, flags, a
// compensated difference, its running average and a dose. Plain functions on
// plain data: the main frame reads the controls and passes their values in.
#pragma once

#include <cstdint>
#include <string>

#include "frame/State.h"

// Selections of the compensation-mode combo.
constexpr int kCompensationLinear = 0;
constexpr int kCompensationLut    = 1;

// The smallest value the sensitivity and average-window spins accept.
constexpr int kMinSensitivity   = 1;
constexpr int kMinAverageWindow = 1;

// The edge lines of the lookup table reach this many rows in from the edge.
constexpr int32_t kLutEdgeSpan = 5;
constexpr double  kLutFullQuality = 100.0;

// 18-bit counter from its three registers, the lowest first; the top register
// contributes only its two low bits.
uint32_t CounterValue(uint8_t low, uint8_t mid, uint8_t high);

// Counts over a gate of `gateMs` in Hz. A gate that is not a positive number
// (before the timing settings ran once) gives 0 rather than infinity.
double CountsToHz(double counts, double gateMs);

// The raw fields of a record from its working image by the chip kind: counters,
// frequencies (with the record's gateMs), flags, signatures, temperature byte,
// recharge bits, serial number, chip id, target, threshold and gate mode.
void DecodeRegisters(const sRegImage& image, uint8_t sensorType, sSensor& rec);

// The first steps of a tick after decoding: plot copies, the plain difference in
// every result field, and the temperature with its optional offset.
void SetPlainResults(sSensor& rec);

// Lookup-table hit row: the last row of the leading run of rows whose x in
// `column` is at least `fref`; 0 when even row 0 is below it.
int32_t LutHitRow(const sLutRow* rows, int32_t rowCount, int column, double fref);

// Temperature the hit row stands for, in unsigned truncating 32-bit arithmetic.
// A table without rows stands for the low end of the range.
int32_t LutExpectedTemp(int32_t tempLow, int32_t tempHigh, int32_t hit, int32_t rowCount);

// Low byte of 100 - |temp - expected|, truncated toward zero.
uint8_t LutQuality(int32_t temp, int32_t expectedTemp);

struct sLutResult {
    double  frefComp;
    uint8_t outOfRange;
    uint8_t overflow;
    uint8_t underflow;
    uint8_t quality;
    uint8_t hit;
};

struct sLutTable {
    const sLutRow* rows;
    int32_t rowCount;
    int32_t tempLow;
    int32_t tempHigh;
};

// Compensated reference frequency by the lookup table (column = sensor AND 1).
// Input above row 0 or at or below the last row follows the line through the
// table's edge rows and is flagged out of range; anything between is
// interpolated between its two neighbouring rows.
sLutResult LutCompensate(const sLutTable& table, int column, double fref, int32_t temp);

// Values of one sensor's compensation controls, as read on this tick.
struct sCompensationInputs {
    int    mode;          // selection of the mode combo; anything else keeps frefComp
    double linearA;
    double linearB;
    int    sensitivity;   // Hz per rad
};

// Corrects the reference frequency for temperature, then recomputes diff, rads
// and tid from it. Uses rec.fref, rec.fsens, rec.temp and rec.radsOffset.
void CompensateSensor(sSensor& rec, const sCompensationInputs& in, const sLutTable& table,
                      int column);

// Whether this tick restarts the running average instead of updating it.
bool AverageRestarts(uint8_t averageStarted, uint8_t started, double cycleCount);

// The running average of diff (restarting or updating), then, with averaging on,
// the averaged results.
void UpdateAverage(sSensor& rec, bool restart, int window, int sensitivity);
