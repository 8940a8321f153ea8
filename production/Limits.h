// Fixed measurement limits: the reference-frequency window of the consistency
// checks and the temperature span of the compensation lookup table.
#pragma once

#include <cstdint>

constexpr double  kKrv21aRefLowHz  = 35000.0;
constexpr double  kKrv21aRefHighHz = 60000.0;
constexpr double  kKrv31aRefLowHz  = 65000.0;
constexpr double  kKrv31aRefHighHz = 108000.0;
constexpr int32_t kLutTempLowC     = 10;
constexpr int32_t kLutTempHighC    = 70;

struct sDefaultLimits {
    double  refLowHz;
    double  refHighHz;
    int32_t lutTempLowC;
    int32_t lutTempHighC;
};

// Only a KRV-31A runs its reference oscillator in the higher window; every
// other kind is judged against the KRV-21A one.
sDefaultLimits DefaultLimits(uint8_t sensorType);
