/*
 * Picks a sensor type's reference-frequency window; every type shares the lookup table's
 * temperature span.
 */
#include "production/Limits.h"

#include "common/SensorRecord.h"

sDefaultLimits DefaultLimits(uint8_t sensorType)
{
    if (sensorType == SENSOR_KRV31A)
        return {kKrv31aRefLowHz, kKrv31aRefHighHz, kLutTempLowC, kLutTempHighC};
    return {kKrv21aRefLowHz, kKrv21aRefHighHz, kLutTempLowC, kLutTempHighC};
}
