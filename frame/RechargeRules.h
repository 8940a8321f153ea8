// The recharge settings that "Force all", "Charge all" and "Auto target" put
// into a register image. Plain functions: the frame picks the populated sensors
// and carries the images to the chips.
#pragma once

#include <cstdint>

#include "frame/State.h"

// Recharge target, threshold and TDIV that "Auto target" computes for one sensor.
struct sAutoTarget {
    uint8_t tdiv;
    uint8_t target;
    uint8_t threshold;
};

// From the reference counts of the last reading and the gate time in ms: the
// range, the largest target the counts reach (KRV-31A rounds it to the nearest
// unit), and a threshold 20,000 Hz below, counted over the gate. A threshold
// that would fall below zero is 0. Kinds other than KRV-21A and KRV-31A get
// all zeros.
sAutoTarget ComputeAutoTarget(uint8_t sensorType, double refCounts, double gateMs);

// Stores an "Auto target" result in the image, keeping the bits of other fields.
void ApplyAutoTarget(sRegImage& image, uint8_t sensorType, const sAutoTarget& result);

// "Charge all": automatic recharge on (KRV-21A CHMODE "Auto" and ECH; KRV-31A
// EVBCHP and ECH); every other bit unchanged.
void EnableAutoRecharge(sRegImage& image, uint8_t sensorType);

// "Force all": the same, with the threshold right below the target where the
// target leaves room for it (one unit on KRV-21A, two on KRV-31A).
void ForceAutoRecharge(sRegImage& image, uint8_t sensorType);
