// Per-kind register defaults, written once after detection.
#include "frame/SensorDefaults.h"

#include "frame/MainFrame.h"
#include "frame/RegisterMap.h"

namespace {

constexpr uint8_t kChmodeAuto = 1;

namespace krv21a {
constexpr uint8_t kTarget = 49;
constexpr uint8_t kThreshold = 29;
constexpr uint8_t kTdiv = 2;
constexpr uint8_t kRef = 4;
constexpr uint8_t kConfig0B = kTdiv | (kRef << reg::kRefShift21A);
constexpr uint8_t kConfig0D = kChmodeAuto;
// Gating: KRV-21A chips start on the controller's gate pulses.
constexpr uint8_t kConfig0E = reg::kWmode | reg::kMintoc | reg::kDanfg21A | reg::kChfilt21A;
} // namespace krv21a

namespace krv31a {
constexpr uint8_t kTarget = 11;
constexpr uint8_t kTwin = 2;
constexpr uint8_t kSet = 4;
constexpr uint8_t kConfig0B = (kTwin << reg::kTwinShift) | reg::kEvbchp31A | reg::kEawr31A;
constexpr uint8_t kConfig0D = kSet;
// Counter: KRV-31A chips gate their own counters.
constexpr uint8_t kConfig0E = reg::kMintoc | reg::kEdirt;
} // namespace krv31a

// "HSENS" with the oscillator, temperature sensor and buffer on; the same for both models.
constexpr uint8_t kConfig0C = reg::kE9s | reg::kEnosc | reg::kNelf | reg::kEntemp | reg::kNebuf;
constexpr uint8_t kConfig0F = 0x00;

} // namespace

void ApplySensorDefaults(uint8_t sensorType, sRegImage& image)
{
    if (sensorType == SENSOR_KRV21A) {
        image[reg::kTarget] = krv21a::kTarget;
        image[reg::kThreshold] = krv21a::kThreshold;
        image[reg::kConfig0B] = krv21a::kConfig0B;
        image[reg::kConfig0C] = kConfig0C;
        image[reg::kConfig0D] = krv21a::kConfig0D;
        image[reg::kConfig0E] = krv21a::kConfig0E;
        image[reg::kConfig0F] = kConfig0F;
    } else if (sensorType == SENSOR_KRV31A) {
        // THRES keeps whatever the image holds.
        image[reg::kTarget] = krv31a::kTarget;
        image[reg::kConfig0B] = krv31a::kConfig0B;
        image[reg::kConfig0C] = kConfig0C;
        image[reg::kConfig0D] = krv31a::kConfig0D;
        image[reg::kConfig0E] = krv31a::kConfig0E;
        image[reg::kConfig0F] = kConfig0F;
    }
}

void cMainFrame::SetSensorDefaults()
{
    for (int k = 0; k < kSensorCount; ++k)
        ApplySensorDefaults(g_sensorType, g_regImage[k]);
    g_timerPeriodMs = kDefaultTimerPeriodMs;
}
