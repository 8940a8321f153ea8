// Global measurement state shared by the main frame and the production procedures.
// Everything here is touched on the GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

class mpFXYVector;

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

struct sLutRow {
    double x[2];
    double y[2];
};

constexpr int kSensorCount  = 2;
constexpr int kLutMaxRows   = 200;
constexpr size_t kPlotHistoryLimit = 10000;

extern sSensor   g_sensor[kSensorCount];
extern sRegImage g_regImage[kSensorCount];
extern sRegImage g_regReadBuf[kSensorCount];
extern sRegImage g_testChipRegImage;

extern sLutRow g_lut[kLutMaxRows];
extern int32_t g_lutRows;

extern double  g_limRefLow;
extern double  g_limRefHigh;
extern int32_t g_lutTempLow;
extern int32_t g_lutTempHigh;

extern uint8_t g_sensorType;       // eSensorType
extern int32_t g_timerPeriodMs;
extern uint8_t g_cycleBusy;
extern uint8_t g_skipDisplay;
extern double  g_cycleCount;
extern double  g_startCycle;
extern uint8_t g_started;
extern uint8_t g_compFileLoaded;
extern double  g_autoPeriodMs;
extern double  g_clockKHz;
extern double  g_s0s1Avg;
extern wxString g_typeSuffix[7];

extern std::string g_logPath;
extern std::string g_compLogPath;
extern wxString    g_snFilePath;
// The file the numbers in sSensor::proposedSerial were proposed from; empty
// while no proposal stands. Zapping burns them only into the file named here.
extern wxString    g_snProposalPath;

// Plot history: an x (cycle number) and a y vector per series layer.
extern std::vector<double> g_plotSensor1X,    g_plotSensor1Y;
extern std::vector<double> g_plotReference1X, g_plotReference1Y;
extern std::vector<double> g_plotDiff1X,      g_plotDiff1Y;
extern std::vector<double> g_plotAverageX,    g_plotAverageY;
extern std::vector<double> g_plotSensor2X,    g_plotSensor2Y;
extern std::vector<double> g_plotReference2X, g_plotReference2Y;
extern std::vector<double> g_plotDiff2X,      g_plotDiff2Y;

extern mpFXYVector* g_layerSensor1;
extern mpFXYVector* g_layerReference1;
extern mpFXYVector* g_layerDiff1;
extern mpFXYVector* g_layerAverage;
extern mpFXYVector* g_layerSensor2;
extern mpFXYVector* g_layerReference2;
extern mpFXYVector* g_layerDiff2;
