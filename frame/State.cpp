#include "frame/State.h"

#include <wx/intl.h>
#include "platform/mathplot/mathplot.h"

// Plain data first: zero-initialised before any constructor runs.
sSensor   g_sensor[kSensorCount];
sRegImage g_regImage[kSensorCount];
sRegImage g_regReadBuf[kSensorCount];
sRegImage g_testChipRegImage;

sLutRow g_lut[kLutMaxRows];
int32_t g_lutRows;

double  g_limRefLow;
double  g_limRefHigh;
int32_t g_lutTempLow;
int32_t g_lutTempHigh;

uint8_t g_sensorType;
int32_t g_timerPeriodMs;
uint8_t g_cycleBusy;
uint8_t g_skipDisplay;
double  g_cycleCount;
double  g_startCycle;
uint8_t g_started;
uint8_t g_compFileLoaded;
double  g_autoPeriodMs;
double  g_clockKHz;
double  g_s0s1Avg;

// Objects with constructors, in the order they must come to life:
// history vectors, then the layers that will be bound to them, then file names.
std::vector<double> g_plotSensor1X,    g_plotSensor1Y;
std::vector<double> g_plotReference1X, g_plotReference1Y;
std::vector<double> g_plotDiff1X,      g_plotDiff1Y;
std::vector<double> g_plotAverageX,    g_plotAverageY;
std::vector<double> g_plotSensor2X,    g_plotSensor2Y;
std::vector<double> g_plotReference2X, g_plotReference2Y;
std::vector<double> g_plotDiff2X,      g_plotDiff2Y;

// The layers live as long as the process; the plot windows only borrow them.
mpFXYVector* g_layerSensor1     = new mpFXYVector(wxGetTranslation("Sensor 1"), 0);
mpFXYVector* g_layerReference1  = new mpFXYVector(wxGetTranslation("Reference 1"), 0);
mpFXYVector* g_layerDiff1       = new mpFXYVector(wxGetTranslation("Reference 1 - Sensor 1"), 0);
mpFXYVector* g_layerAverage     = new mpFXYVector(wxGetTranslation("Avg.Sensor 1 & Sensor 2"), 0);
mpFXYVector* g_layerSensor2     = new mpFXYVector(wxGetTranslation("Sensor 2"), 0);
mpFXYVector* g_layerReference2  = new mpFXYVector(wxGetTranslation("Reference 2"), 0);
mpFXYVector* g_layerDiff2       = new mpFXYVector(wxGetTranslation("Reference 2 - Sensor 2"), 0);

std::string g_logPath;
std::string g_compLogPath;

wxString g_typeSuffix[7];
wxString g_snFilePath;
wxString g_snProposalPath;
std::string g_snProposalBytes;
bool g_snProposalSpent[kSensorCount] = {false, false};
std::string g_snRecordUnconfirmed[kSensorCount];
std::string g_snRecordConfirmed[kSensorCount];

void ForgetZapRecords()
{
    for (int s = 0; s < kSensorCount; ++s) {
        g_snRecordUnconfirmed[s].clear();
        g_snRecordConfirmed[s].clear();
    }
}

void WithdrawProposal()
{
    g_snProposalPath.clear();
    g_snProposalBytes.clear();
    for (bool& spent : g_snProposalSpent)
        spent = false;
    ForgetZapRecords();
}
