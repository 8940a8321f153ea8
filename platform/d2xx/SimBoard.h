// The simulated controller board behind the D2XX-shaped layer (KORVA_USB=simulated).
#pragma once

namespace sim {
// Forgets all state and builds a fresh board from the KORVA_SIM_* settings.
void Reset();
}
