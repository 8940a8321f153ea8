// The frame every handler that touches the chips or the configuration runs in.
#include "frame/MainFrame.h"

void cMainFrame::RunWithTimerPaused(const std::function<void()>& work)
{
    // Only a nested event loop inside a tick could bring us here with the flag
    // set; waiting would then never end, so the work runs once the tick is over.
    if (g_cycleBusy) {
        CallAfter([this, work] { RunWithTimerPaused(work); });
        return;
    }
    const bool wasRunning = m_timer->IsRunning();
    m_timer->Stop();
    work();
    if (wasRunning)
        m_timer->Start(g_timerPeriodMs, wxTIMER_CONTINUOUS);
}
