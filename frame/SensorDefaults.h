// The configuration each chip model starts with.
#pragma once

#include <cstdint>

#include "frame/State.h"

constexpr int32_t kDefaultTimerPeriodMs = 2500;

// Writes the start-up configuration of `sensorType` into `image` as whole
// bytes; registers the model leaves alone keep their image value. Other
// kinds have no defaults and leave the image as it is.
void ApplySensorDefaults(uint8_t sensorType, sRegImage& image);
