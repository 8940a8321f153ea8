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
        ReadAllSensors();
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

    const bool read = ReadAllSensors();
    // The both-sensor average that the plot and the log show for this tick.
    g_s0s1Avg = MeanReferenceMinusSensor(g_sensor, kSensorCount);
    WriteAllSensors();
    CheckConsistency();

    if (!g_skipDisplay)
        RefreshSensorPanels();
    // Without this tick's frames the records still hold the last cycle's values:
    // a plot point or a log line would record a reading nobody made.
    const bool record = g_started && !g_skipDisplay && read;
    if (record)
        UpdatePlots();
    if (GetLogToFileCheck()->GetValue() && record)
        WriteLogLine();

    const int gateMs = GetGateTimeSpin()->GetValue();
    if (g_sensor[0].externalGate == 1 || g_sensor[1].externalGate == 1)
        m_board.PulseB(static_cast<float>(gateMs));

    g_skipDisplay = 0;
    m_timer->Start(g_timerPeriodMs, wxTIMER_CONTINUOUS);
    g_cycleBusy = 0;
}

bool cMainFrame::ReadAllSensors()
{
    bool allRead = true;
    for (int k = 0; k < kSensorCount; ++k) {
        if (!g_sensor[k].populated)
            continue;
        const bool answered = m_board.ReadRegisters(g_regReadBuf[k].reg, reg::kReadFirst,
                                                    reg::kReadCount, static_cast<uint8_t>(k));
        CheckSpiReadback(g_regReadBuf[k], g_regImage[k], g_sensorType);
        allRead = allRead && answered;
    }
    // A failed read leaves the previous cycle's bytes in the buffer, which
    // compare clean; the label must not call a dead bus a good transfer, even
    // when the other sensor, checked last, answered.
    if (!allRead)
        ShowSpiStatus(GetSpiStatusLabel(), true);
    ShowBoardAnswering();
    // Converting those bytes again would feed a reading nobody made into the
    // running averages; the records keep the last cycle's results instead.
    if (allRead)
        ProcessReadings();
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
