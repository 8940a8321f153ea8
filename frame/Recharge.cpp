// Recharge buttons: Auto target, Charge all, Force all.
#include "frame/MainFrame.h"
#include "frame/RechargeRules.h"

namespace {

// Later configuration changes then reach the shown socket only; set in code, so
// no check-box event follows.
void ClearSyncConfig(cMainFrame& frame)
{
    frame.GetSyncConfigCheck()->SetValue(false);
}

} // namespace

void cMainFrame::OnAutoTarget(wxCommandEvent&)
{
    // Only the image changes: the next tick writes it, and that tick's refresh shows it.
    RunWithTimerPaused([this] {
        ClearSyncConfig(*this);
        for (int i = 0; i < kSensorCount; ++i) {
            if (!g_sensor[i].populated)
                continue;
            const sAutoTarget result =
                ComputeAutoTarget(g_sensorType, g_sensor[i].refCounts, g_sensor[i].gateMs);
            ApplyAutoTarget(g_regImage[i], g_sensorType, result);
        }
    });
}

void cMainFrame::OnChargeAll(wxCommandEvent&)
{
    RunWithTimerPaused([this] {
        ClearSyncConfig(*this);
        for (int i = 0; i < kSensorCount; ++i)
            if (g_sensor[i].populated)
                EnableAutoRecharge(g_regImage[i], g_sensorType);
        RefreshSensorPanels();
        WriteAllSensors();
    });
}

void cMainFrame::OnForceAll(wxCommandEvent&)
{
    RunWithTimerPaused([this] {
        ClearSyncConfig(*this);
        for (int i = 0; i < kSensorCount; ++i)
            if (g_sensor[i].populated)
                ForceAutoRecharge(g_regImage[i], g_sensorType);
        RefreshSensorPanels();
        WriteAllSensors();
    });
}
