// Global measurement state shared by the main frame and the production procedures.
// Everything here is touched on the GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

#include "common/SensorRecord.h"

class mpFXYVector;

struct sLutRow {
    double x[2];
    double y[2];
};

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
// What that file held when the proposal read it, or after this program last
// added records to it: zapping burns nothing into a file that holds anything else.
extern std::string g_snProposalBytes;
// Per sensor, set once its chip read back its number of that proposal: the
// number is spent, and a retry burns only the others.
extern bool        g_snProposalSpent[kSensorCount];
// Per sensor, the record the zapping of that proposal put into the file, as
// it reads while the chip has not read its number back, and as it reads once
// it has; empty while there is none. A retry gives these records their new
// outcome rather than adding lines.
extern std::string g_snRecordUnconfirmed[kSensorCount];
extern std::string g_snRecordConfirmed[kSensorCount];
// Clears the records of the proposal's zapping: a retry has none to take up.
void ForgetZapRecords();
// Clears the proposal and its records: no numbers of it are burned any more,
// nor its records given an outcome.
void WithdrawProposal();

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
