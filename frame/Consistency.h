// Judging every tick's readings: serial-number pairs, reference window, overflow.
#pragma once

#include <cstdint>
#include <string>

#include "frame/State.h"

constexpr char kSerialOkText[] = "Serial number consistency OK";
constexpr char kSerialWarningText[] = "Warning! Some serial numbers are not consistent!!!";
constexpr char kReferenceOkText[] = "REFERENCE readings inside limits";
constexpr char kReferenceWarningFormat[] =
    "Warning! some REFERENCE values out of limits!!! Min = %d, Max = %d";
constexpr char kCountersOkText[] = "Counters inside limits";
constexpr char kCountersWarningText[] = "Warning! some counters are overflown!!";
constexpr char kSpiOkText[] = "SPI communication OK";
constexpr char kSpiErrorText[] = "SPI has some errors";

// A pair belongs together when sensor 0 carries an even number and sensor 1
// the next one; `sensor` says from whose side the pair is judged.
bool SerialPairFails(int sensor, uint32_t serial0, uint32_t serial1);

// Both ends belong to the window. A frequency that is no number is outside:
// nothing was measured that could pass.
bool ReferenceOutside(double fref, double low, double high);

// A limit as the warning shows it: truncated toward zero.
int LimitForMessage(double limit);
std::string ReferenceWarningText(double low, double high);

// What one status label shows: its text, in red for a warning, else green.
struct sStatusText {
    std::string text;
    bool red;
};

struct sConsistencyLabels {
    sStatusText serial;
    sStatusText reference;
    sStatusText counters;
};

sConsistencyLabels JudgeConsistency(const sSensor (&sensors)[kSensorCount],
                                    double limRefLow, double limRefHigh);
