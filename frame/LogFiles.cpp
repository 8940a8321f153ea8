// The frame's side of the production logs: it gathers the names and values from
// the controls and the measurement state and appends one line per file.
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "frame/MainFrame.h"
#include "production/LogFile.h"

namespace {

// Files whose failure the status bar has already shown during this run, so a
// missing file does not repaint the same message on every tick.
std::set<std::string> s_reportedLogFailures;

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Appends one line per file. The run goes on without a line a file refuses;
// the files refusing for the first time in this run are named together, so one
// failure does not hide the other's message.
void AppendOrReport(wxFrame& frame, const std::vector<std::pair<std::string, std::string>>& lines)
{
    std::vector<std::string> newFailures;
    for (const auto& [path, text] : lines)
        if (!AppendLogLine(path, text) && s_reportedLogFailures.insert(path).second)
            newFailures.push_back(path);
    if (newFailures.empty())
        return;
    wxString message = newFailures.size() == 1 ? "Cannot write log file " : "Cannot write log files ";
    for (size_t i = 0; i < newFailures.size(); ++i)
        message += (i ? ", " : "") + wxString::FromUTF8(newFailures[i]);
    frame.SetStatusText(message);
}

} // namespace

void cMainFrame::OpenLogFiles()
{
    s_reportedLogFailures.clear();
    const wxString suffix =
        g_sensorType < std::size(g_typeSuffix) ? g_typeSuffix[g_sensorType] : wxString();
    const std::string logFileText = Utf8(GetLogFileText()->GetValue());
    if (!g_sensor[0].populated)
        return;

    const sLogFileNames names =
        MakeLogFileNames(logFileText, Utf8(suffix), g_sensor[0].serialNumber);
    g_logPath = names.main;
    g_compLogPath = names.compensated;

    // A file from an earlier run keeps its header; new lines go under it.
    std::vector<std::pair<std::string, std::string>> headers;
    if (!LogFileExists(g_logPath))
        headers.emplace_back(g_logPath, MainLogHeader());
    if (!LogFileExists(g_compLogPath))
        headers.emplace_back(g_compLogPath, CompensatedLogHeader());
    AppendOrReport(*this, headers);
}

void cMainFrame::WriteLogLine()
{
    const sLogClock& clock = LogClock();
    const std::time_t now = clock.now();
    if (!g_sensor[0].populated)
        return;

    const std::string stamp = LogTimeStamp(now, clock.toLocal(now));
    const sLogSettings settings{GetGateTimeSpin()->GetValue(),
                                Utf8(GetSystemClkText()->GetValue()),
                                GetProcedureRadio()->GetSelection()};
    AppendOrReport(*this, {{g_logPath, MainLogLine(g_sensor, g_regImage, settings, stamp)},
                           {g_compLogPath, CompensatedLogLine(g_sensor, g_s0s1Avg, stamp)}});
}

void cMainFrame::CloseLogFiles()
{
    // Every line is written with its own open and close, so there is no handle
    // to release; what ends here is the run's memory of failed files.
    s_reportedLogFailures.clear();
}
