// Turning a change on the screen into a change of the chips' configuration.
#include "frame/MainFrame.h"

namespace {

const char* const kEchPrecautionText =
    "Charge disabled as precaution due to configuration change. Please set ECH to 1 again if needed.";

// A configuration change could leave a chip recharging under settings nobody
// chose; writing ECH = 0 with it stops that until the technician ticks ECH again.
void DisableChargeAsPrecaution(cMainFrame& frame)
{
    for (int s = 0; s < kSensorCount; ++s)
        frame.GetEchCheck(s)->SetValue(false);
    frame.SetStatusText(kEchPrecautionText, 0);
}

// The screen shows the image as written, so the refresh comes after the write.
void PackWriteAndRefresh(cMainFrame& frame)
{
    frame.ReadConfigControls();
    frame.WriteAllSensors();
    frame.RefreshSensorPanels();
}

} // namespace

void cMainFrame::OnChargeEnable(wxCommandEvent&)
{
    RunWithTimerPaused([this] {
        g_skipDisplay = 1;
        PackWriteAndRefresh(*this);
    });
}

void cMainFrame::OnConfigCheckOrCombo(wxCommandEvent&)
{
    RunWithTimerPaused([this] {
        DisableChargeAsPrecaution(*this);
        g_skipDisplay = 1;
        PackWriteAndRefresh(*this);
    });
}

void cMainFrame::OnConfigSpin(wxSpinEvent&)
{
    RunWithTimerPaused([this] {
        g_skipDisplay = 1;
        DisableChargeAsPrecaution(*this);
        PackWriteAndRefresh(*this);
    });
}

void cMainFrame::OnConfigTextEnter(wxCommandEvent&)
{
    RunWithTimerPaused([this] {
        g_skipDisplay = 1;
        DisableChargeAsPrecaution(*this);
        PackWriteAndRefresh(*this);
    });
}

void cMainFrame::OnDisplayCombo(wxCommandEvent&)
{
    // Another socket only changes what is shown; nothing is packed or written.
    RunWithTimerPaused([this] {
        RefreshSensorPanels();
        ResetPlotHistory();
    });
}
