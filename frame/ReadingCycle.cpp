// Starting and stopping the reading, the reading tick, and the register
// traffic of every cycle.
#include "frame/MainFrame.h"
#include "frame/ControlUpdate.h"
#include "frame/Consistency.h"

#include <wx/utils.h>

#include "frame/Readback.h"
#include "frame/RegisterMap.h"
#include "production/LogFile.h"

namespace {

const char kStartLabel[]   = "START READING";
const char kReadingLabel[] = "READING...";
const char kNoSerialToLogUnder[] =
    "Reading not started: the sensors did not answer, and the log files are named after the "
    "serial number read from Sensor 1.\nCheck the board and its cable, press 'Reconnect', then "
    "START READING again.";

void ShowSpiStatus(wxStaticText* label, bool error)
{
    ShowLabel(label, error ? kSpiErrorText : kSpiOkText);
    ShowForeground(label, error ? *wxRED : *wxGREEN, false);
}

} // namespace

void cMainFrame::OnStartReading(wxCommandEvent&)
{
    ToggleReading();
}

void cMainFrame::OnProcedureOk(wxCommandEvent&)
{
    m_procedureFrame->Hide();
    ToggleReading();
}

void cMainFrame::ToggleReading()
{
    if (g_cycleBusy) {
        CallAfter([this] { ToggleReading(); });
        return;
    }

    if (GetStartReadingButton()->GetLabel() != kStartLabel) {
        SetReading(false);
        return;
    }

    g_startCycle = g_cycleCount;
    g_started = 0;
    for (auto& sensor : g_sensor)
        sensor.averageStarted = 0;

    if (GetLogToFileCheck()->GetValue()) {
        m_board.StrobeB5Low();
        FT_Wait(1);
        // Named from the records without this answer, the files would take a
        // serial number from an earlier read or none at all (0), and collect
        // another pair's readings under it.
        if (!ReadAllSensors()) {
            wxMessageBox(kNoSerialToLogUnder, "Info", wxOK, this);
            return;
        }
        FindCompensationFile();
        OpenLogFiles();
    }

    SetReading(true);
    m_plotFrame1->Show(true);
    m_plotFrame2->Show(true);
}

void cMainFrame::SetReading(bool on)
{
    wxButton* start = GetStartReadingButton();
    if (on) {
        m_board.StrobeB5Low();
        FT_Wait(1);
        // Recharging stays off until the technician enables it again.
        for (auto& image : g_regImage)
            image[reg::kConfig0D] &= static_cast<uint8_t>(~reg::kEch);
        WriteAllSensors();
        m_timer->Start(g_timerPeriodMs, wxTIMER_CONTINUOUS);
        start->SetLabel(kReadingLabel);
        start->SetBackgroundColour(*wxBLUE);
        start->SetForegroundColour(*wxWHITE);
        GetLogToFileCheck()->Enable(false);
        return;
    }

    m_timer->Stop();
    start->SetLabel(kStartLabel);
    start->SetForegroundColour(*wxBLACK);
    start->SetBackgroundColour(*wxLIGHT_GREY);
    GetLogToFileCheck()->Enable(true);
    if (GetLogToFileCheck()->GetValue())
        CloseLogFiles();
}

void cMainFrame::OnReadTimer(wxTimerEvent&)
{
    m_timer->Stop();
    g_cycleBusy = 1;

    // Tested before the count moves: the fourth tick after START is the first started one.
    if (g_startCycle + 2 < g_cycleCount)
        g_started = 1;
    g_cycleCount += 1;

    // Without a whole frame of each sensor, or with the counters of the gate
    // read last tick, the records keep the last cycle's values: converting them
    // again, a plot point or a log line would record a reading nobody made.
    const bool fresh = ReadSensorFrames() && m_gateSent;
    if (fresh)
        ProcessReadings();
    // The both-sensor average that the plot and the log show for this tick.
    g_s0s1Avg = MeanReferenceMinusSensor(g_sensor, kSensorCount);
    WriteAllSensors();
    CheckConsistency();

    if (!g_skipDisplay)
        RefreshSensorPanels();
    const bool record = g_started && !g_skipDisplay && fresh;
    if (record)
        UpdatePlots();
    if (GetLogToFileCheck()->GetValue() && record)
        WriteLogLine();

    const int gateMs = GetGateTimeSpin()->GetValue();
    m_gateSent = true;
    if (g_sensor[0].externalGate == 1 || g_sensor[1].externalGate == 1)
        m_gateSent = m_board.PulseB(static_cast<float>(gateMs));

    g_skipDisplay = 0;
    m_timer->Start(g_timerPeriodMs, wxTIMER_CONTINUOUS);
    g_cycleBusy = 0;
}

bool cMainFrame::ReadAllSensors()
{
    const bool allRead = ReadSensorFrames();
    if (allRead)
        ProcessReadings();
    return allRead;
}

bool cMainFrame::ReadSensorFrames()
{
    bool allRead = true;
    for (int k = 0; k < kSensorCount; ++k) {
        if (!g_sensor[k].populated)
            continue;
        // A failed read leaves the buffer with the bytes of the read before;
        // copied into the image again they would stand for this cycle's
        // answer, serial number included, and compare clean.
        if (m_board.ReadRegisters(g_regReadBuf[k].reg, reg::kReadFirst, reg::kReadCount,
                                  static_cast<uint8_t>(k)))
            CheckSpiReadback(g_regReadBuf[k], g_regImage[k], g_sensorType);
        else
            allRead = false;
    }
    // The label must not call a dead bus a good transfer, even when the other
    // sensor, checked last, answered.
    if (!allRead)
        ShowSpiStatus(GetSpiStatusLabel(), true);
    ShowBoardAnswering();
    return allRead;
}

bool SpiReadback(const sRegImage& readBuf, sRegImage& image, bool started)
{
    bool error = false;
    for (int a = 0x00; a <= 0x08; ++a)
        image[a] = readBuf[a];
    for (int a = reg::kConfigFirst; a < reg::kConfigFirst + reg::kConfigCount; ++a)
        if (readBuf[a] != image[a] && started)
            error = true;
    for (int a = reg::kSerial0; a <= reg::kZapControl; ++a) {
        if (readBuf[a] == image[a] || !started)
            image[a] = readBuf[a];
        else
            error = true;
    }
    return error;
}

void cMainFrame::CheckSpiReadback(const sRegImage& readBuf, sRegImage& image, uint8_t /*sensorType*/)
{
    // Both chip models share the layout of the read-back; the kind does not change the rule.
    ShowSpiStatus(GetSpiStatusLabel(), SpiReadback(readBuf, image, g_started != 0));
}

void cMainFrame::WriteAllSensors()
{
    for (int k = 0; k < kSensorCount; ++k) {
        if (g_sensor[k].populated)
            m_board.WriteRegisters(g_regImage[k].reg, reg::kConfigFirst, reg::kConfigCount,
                                   static_cast<uint8_t>(k));
    }
}
