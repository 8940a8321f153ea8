#pragma once
#include "frame/State.h"

// Read-back check of one sensor: copies the status registers into the image,
// compares the configuration block and the identity registers. Differences
// count as errors only once the reading has started. Returns true on an error.
bool SpiReadback(const sRegImage& readBuf, sRegImage& image, bool started);
