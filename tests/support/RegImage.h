// Register images for tests of the code that reads them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "common/SensorRecord.h"

// Every register of the image holds `byte`.
inline sRegImage Filled(uint8_t byte)
{
    sRegImage image{};
    std::fill(std::begin(image.reg), std::end(image.reg), byte);
    return image;
}
