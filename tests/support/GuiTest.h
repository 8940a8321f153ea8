// Support for tests that build real windows under Xvfb.
#pragma once

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/wx.h>
#include <wx/modalhook.h>

#include "frame/MainFrame.h"

// Captures everything sent to the toolkit's log, so an error message never opens a dialog.
class LogCapture : public wxLog {
public:
    std::vector<std::string> errors;
    std::vector<std::string> messages;
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override;
};

// Answers modal dialogs (message boxes, file dialogs) so no test waits for a human.
class DialogHook : public wxModalDialogHook {
public:
    std::vector<std::string> texts;   // message text of each dialog seen
    std::vector<std::string> captions; // its caption (a file dialog: the folder it opens in)
    int answer = wxID_OK;             // what every dialog returns
    wxString filePath;                // path a file dialog reports as chosen
    // Called with each message box's text while it is open, as what happens
    // while the technician reads it.
    std::function<void(const std::string& text)> whileOpen;
    // Called with each file dialog before it is answered.
    std::function<void(wxDialog* dialog)> beforeAnswer;
protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// Collects what GTK and GLib log at warning level and above while it lives, in
// place of printing it ("domain: message" per entry).
class ToolkitLogRecorder {
public:
    ToolkitLogRecorder();
    ~ToolkitLogRecorder();
    ToolkitLogRecorder(const ToolkitLogRecorder&) = delete;
    ToolkitLogRecorder& operator=(const ToolkitLogRecorder&) = delete;

    std::vector<std::string> messages;
private:
    std::vector<std::pair<std::string, unsigned>> m_handlers;
};

// Whether the screen holds a window of `size` whole. A test whose checks need
// that asserts it first, so on a smaller screen it fails saying what it needs
// rather than on what a squeezed window shows.
::testing::AssertionResult ScreenHolds(const wxSize& size);

// Resets every global of the measurement state to its start value.
void ResetMeasurementState();

// Builds a fresh main frame on the simulated board for each test.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the frame; tests that configure the simulated board first call this themselves.
    cMainFrame* MakeFrame();
    // Sends a click to a button or check box as the toolkit would.
    void Click(wxWindow* control);
    // Sends a selection event to a combo box after selecting item `index`.
    void Choose(wxComboBox* combo, int index);
    // Sets a spin control and sends its update event.
    void Spin(wxSpinCtrl* spin, int value);
    // Runs one reading tick.
    void Tick();
    std::string StatusText();

    cMainFrame* frame = nullptr;
    LogCapture* log = nullptr;
    wxLog* oldLog = nullptr;
    DialogHook dialogs;
    bool autoMake = true;
};

// A frame test that runs in a fresh temporary working directory, where the
// program looks for compensation files and writes its logs; the directory goes
// when the test ends, whatever its permissions were left at.
class WorkingDirFrameTest : public FrameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dir;
    std::filesystem::path oldCwd;
};
