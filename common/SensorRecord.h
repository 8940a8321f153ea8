// The records of the measurement state that the layouts and the production
// code share with the main frame: how many sensors a socket holds, the sensor
// kinds, the record of one sensor and the register image of one chip. Plain
// types only; the globals that hold them are the main frame's (frame/State.h).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kSensorCount = 2;

enum eSensorType : uint8_t {
    SENSOR_QLM     = 0,
    SENSOR_KRV21A  = 1,
    SENSOR_KRV31A  = 2,
    SENSOR_PX4410  = 4,
    SENSOR_UNKNOWN = 5,
};

struct sSensor {
    double   fref;
    double   fsens;
    double   refCounts;
    double   sensCounts;
    double   diff;
    double   diffAvg;
    double   rads;
    double   radsAvg;
    double   tid;
    double   frefComp;
    double   fsensPlot;
    double   frefPlot;
    double   target;
    double   threshold;
    double   radsOffset;
    double   diffAvgState;
    uint8_t  tempRaw;
    uint8_t  rchcnt;
    uint8_t  socketNumber;
    uint8_t  socket;
    uint8_t  tray;
    uint8_t  carrier;
    uint8_t  chipId;
    uint8_t  lutQuality;
    uint8_t  lutHit;
    uint32_t serialNumber;
    uint32_t proposedSerial;
    int32_t  tempOffset;
    int32_t  temp;
    uint8_t  refCountValid;
    uint8_t  sensCountValid;
    uint8_t  refOverflow;
    uint8_t  sensOverflow;
    uint8_t  rchev;
    uint8_t  chargeRequest;
    uint8_t  populated;
    uint8_t  refSignatureError;
    uint8_t  sensSignatureError;
    uint8_t  externalGate;
    uint8_t  compensationOn;
    uint8_t  averagingOn;
    uint8_t  averageStarted;
    uint8_t  tempOffsetOn;
    uint8_t  lutOutOfRange;
    uint8_t  lutOverflow;
    uint8_t  lutUnderflow;
    double   gateSpinMs;
    double   baseGateMs;
    double   gateMs;
    double   linearA;
    double   linearB;
    double   hzPerRad;
};

// 64 registers of one chip, indexed by register address.
struct sRegImage {
    uint8_t reg[64];
    uint8_t&       operator[](size_t address)       { return reg[address]; }
    const uint8_t& operator[](size_t address) const { return reg[address]; }
};
