#include "tests/support/GuiTest.h"

#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "frame/App.h"
#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&)
{
    if (level <= wxLOG_Error)
        errors.push_back(msg.ToStdString());
    else
        messages.push_back(msg.ToStdString());
}

int DialogHook::Enter(wxDialog* dialog)
{
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
        texts.push_back(box->GetMessage().ToStdString());
        captions.push_back(box->GetCaption().ToStdString());
        if (whileOpen)
            whileOpen(texts.back());
    } else if (auto* file = dynamic_cast<wxFileDialog*>(dialog)) {
        texts.push_back(file->GetMessage().ToStdString());
        captions.push_back(file->GetDirectory().ToStdString());
        if (beforeAnswer)
            beforeAnswer(file);
        file->SetPath(filePath);
        // GTK's chooser takes a chosen file only once it has listed the file's
        // folder, which it does from the event loop.
        for (int i = 0; i < 200 && answer == wxID_OK && !filePath.empty() && file->GetPath() != filePath; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
    } else {
        texts.push_back(dialog->GetTitle().ToStdString());
        captions.push_back(dialog->GetTitle().ToStdString());
    }
    return answer;
}

namespace {

constexpr unsigned kToolkitProblems = G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING;
const char* const kToolkitDomains[] = {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "Pango"};

void RecordToolkitMessage(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer recorder)
{
    static_cast<ToolkitLogRecorder*>(recorder)->messages.push_back(std::string(domain ? domain : "") +
                                                                   ": " + (message ? message : ""));
}

} // namespace

ToolkitLogRecorder::ToolkitLogRecorder()
{
    for (const char* domain : kToolkitDomains) {
        const auto levels = static_cast<GLogLevelFlags>(kToolkitProblems | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        m_handlers.emplace_back(domain, g_log_set_handler(domain, levels, RecordToolkitMessage, this));
    }
}

ToolkitLogRecorder::~ToolkitLogRecorder()
{
    for (const auto& [domain, id] : m_handlers)
        g_log_remove_handler(domain.c_str(), id);
}

::testing::AssertionResult ScreenHolds(const wxSize& size)
{
    const wxRect screen = wxGetClientDisplayRect();
    if (size.x <= screen.width && size.y <= screen.height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "this test needs a screen that holds a " << size.x << " x " << size.y
           << " window whole, and the screen here is " << screen.width << " x " << screen.height
           << "; run it as the test script does, under a 1600 x 1200 Xvfb";
}

void ResetMeasurementState()
{
    for (auto& s : g_sensor) s = sSensor{};
    for (auto& r : g_regImage) r = sRegImage{};
    for (auto& r : g_regReadBuf) r = sRegImage{};
    g_testChipRegImage = sRegImage{};
    for (auto& row : g_lut) row = sLutRow{};
    g_lutRows = 0;
    g_limRefLow = g_limRefHigh = 0.0;
    g_lutTempLow = g_lutTempHigh = 0;
    g_sensorType = 0;
    g_timerPeriodMs = 0;
    g_cycleBusy = g_skipDisplay = g_started = g_compFileLoaded = 0;
    g_cycleCount = g_startCycle = g_autoPeriodMs = g_clockKHz = g_s0s1Avg = 0.0;
    for (auto& s : g_typeSuffix) s.clear();
    g_logPath.clear();
    g_compLogPath.clear();
    g_snFilePath.clear();
    WithdrawProposal();
    for (auto* v : {&g_plotSensor1X, &g_plotSensor1Y, &g_plotReference1X, &g_plotReference1Y,
                    &g_plotDiff1X, &g_plotDiff1Y, &g_plotAverageX, &g_plotAverageY,
                    &g_plotSensor2X, &g_plotSensor2Y, &g_plotReference2X, &g_plotReference2Y,
                    &g_plotDiff2X, &g_plotDiff2Y})
        v->clear();
}

void FrameTest::SetUp()
{
    ResetMeasurementState();
    sim::Reset();
    sim::SetRealTime(false);  // counts and timing depend only on what the test does
    log = new LogCapture();
    oldLog = wxLog::SetActiveTarget(log);
    dialogs.Register();
    if (autoMake)
        MakeFrame();
}

void FrameTest::TearDown()
{
    if (frame) {
        delete frame;   // runs the destructor at once, as closing would
        frame = nullptr;
    }
    dialogs.Unregister();
    wxLog::SetActiveTarget(oldLog);
    delete log;
}

cMainFrame* FrameTest::MakeFrame()
{
    frame = new cMainFrame(nullptr, wxID_ANY, "KORVA", wxPoint(5, 5), wxDefaultSize,
                           wxDEFAULT_FRAME_STYLE);
    wxTheApp->SetTopWindow(frame);
    return frame;
}

void FrameTest::Click(wxWindow* control)
{
    ASSERT_NE(control, nullptr);
    wxEventType type = wxEVT_BUTTON;
    int value = 0;
    if (auto* check = dynamic_cast<wxCheckBox*>(control)) {
        type = wxEVT_CHECKBOX;
        check->SetValue(!check->GetValue());
        value = check->GetValue() ? 1 : 0;
    }
    wxCommandEvent ev(type, control->GetId());
    ev.SetEventObject(control);
    ev.SetInt(value);
    control->ProcessWindowEvent(ev);
}

void FrameTest::Choose(wxComboBox* combo, int index)
{
    ASSERT_NE(combo, nullptr);
    combo->SetSelection(index);
    wxCommandEvent ev(wxEVT_COMBOBOX, combo->GetId());
    ev.SetEventObject(combo);
    ev.SetInt(index);
    combo->ProcessWindowEvent(ev);
}

void FrameTest::Spin(wxSpinCtrl* spin, int value)
{
    ASSERT_NE(spin, nullptr);
    spin->SetValue(value);
    wxSpinEvent ev(wxEVT_SPINCTRL, spin->GetId());
    ev.SetEventObject(spin);
    ev.SetPosition(value);
    spin->ProcessWindowEvent(ev);
}

void FrameTest::Tick()
{
    wxTimerEvent tick(*frame->Timer());
    frame->ProcessWindowEvent(tick);
}

std::string FrameTest::StatusText()
{
    return frame->GetStatusBar()->GetStatusText(0).ToStdString();
}

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// GTK and GLib print nothing in normal use: a critical or warning that reaches
// their default output fails the test that caused it, and still shows.
GLogWriterOutput FailOnToolkitProblem(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer)
{
    if (level & kToolkitProblems) {
        std::string domain, message;
        for (gsize i = 0; i < count; ++i) {
            if (fields[i].length >= 0)
                continue;   // only the text fields matter here
            const char* value = static_cast<const char*>(fields[i].value);
            if (strcmp(fields[i].key, "GLIB_DOMAIN") == 0)
                domain = value;
            else if (strcmp(fields[i].key, "MESSAGE") == 0)
                message = value;
        }
        ADD_FAILURE() << "toolkit " << ((level & G_LOG_LEVEL_WARNING) ? "warning" : "critical") << " ["
                      << domain << "] " << message;
    }
    return g_log_writer_default(level, fields, count, nullptr);
}

// Debian's toolkit has its asserts on; turn each into a test failure instead of a dialog.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE() << "toolkit assert " << file << ":" << line << " " << func << ": " << cond << " " << msg;
}

} // namespace

int main(int argc, char** argv)
{
    // Kept whole for a restart: the test framework strips its own flags from argv.
    std::vector<char*> originalArgs(argv, argv + argc);
    originalArgs.push_back(nullptr);

    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();   // test discovery needs no display
    setenv("KORVA_USB", "simulated", 0);
    // GTK keeps what its dialogs remember (a file dialog's size, its sorting)
    // through GSettings, whose store is reached over the session bus; Xvfb
    // brings none, and every write would warn.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    SetToolkitDefaults();   // the toolkit starts as in the program
    g_log_set_writer_func(FailOnToolkitProblem, nullptr, nullptr);
    wxApp::SetInstance(new TestApp());
    if (!wxEntryStart(argc, argv)) {
        // A loaded X server now and then refuses a connection. The toolkit cannot
        // be started twice in one process, so a fresh process tries again.
        const char* tries = getenv("KORVA_TOOLKIT_RETRIES");
        const int retries = tries ? atoi(tries) : 0;
        if (retries < 3) {
            fprintf(stderr, "cannot start the toolkit, trying again\n");
            setenv("KORVA_TOOLKIT_RETRIES", std::to_string(retries + 1).c_str(), 1);
            sleep(1);
            execv("/proc/self/exe", originalArgs.data());
        }
        fprintf(stderr, "cannot start the toolkit (is there a display?)\n");
        return 1;
    }
    wxSetAssertHandler(FailOnAssert);
    wxTheApp->CallOnInit();
    SetLoopDefaults();   // the loop runs as in the program
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}

void WorkingDirFrameTest::SetUp()
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "korva-work-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    oldCwd = fs::current_path();
    fs::current_path(dir);
    FrameTest::SetUp();
}

void WorkingDirFrameTest::TearDown()
{
    namespace fs = std::filesystem;
    FrameTest::TearDown();
    fs::current_path(oldCwd);
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, ignored);
    fs::remove_all(dir, ignored);
}
