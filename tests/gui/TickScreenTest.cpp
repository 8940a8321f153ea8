// What the main window shows over a run of reading ticks on the simulated
// board, control by control: every shown control with an id, its text or
// value, its own colours and whether it is enabled, and the status bar. The
// run changes what the chips report between ticks (overflow, signature errors,
// charge states, a failed read-back, temperature, chip identity, serial
// numbers) and what the technician sets (thermometer offset, compensation,
// ECH, clock, window mode, gate time, recharge target, "Auto" period), so that
// every kind of readout and control changes at least once and changes back.
//
// The expected screens are tests/gui/data/tick-screens-<chip>.txt: the whole
// window after START, then after each step only the controls that changed.
// A refresh that leaves a control showing a stale text, colour or value shows
// up as a line missing from, or different in, the step where it should change.
// KORVA_WRITE_TICK_SCREENS=1 writes the files from this run instead.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"
#include "tests/support/GuiTest.h"

namespace {

using Screen = std::map<std::string, std::string>;

std::string Colour(bool own, const wxColour& colour)
{
    return own && colour.IsOk() ? colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString() : "-";
}

std::string Quoted(const wxString& text)
{
    std::string out = "\"";
    for (char c : text.utf8_string()) {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// The shown state of one control, or empty for windows that show nothing of their own.
std::string Describe(wxWindow* w)
{
    std::ostringstream out;
    if (auto* check = dynamic_cast<wxCheckBox*>(w))
        out << Quoted(check->GetLabel()) << " checked=" << check->GetValue();
    else if (auto* spin = dynamic_cast<wxSpinCtrl*>(w))
        out << "value=" << spin->GetValue();
    else if (auto* gauge = dynamic_cast<wxGauge*>(w))
        out << "value=" << gauge->GetValue() << "/" << gauge->GetRange();
    else if (auto* combo = dynamic_cast<wxComboBox*>(w)) {
        out << "selection=" << combo->GetSelection() << " " << Quoted(combo->GetValue()) << " items=";
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            out << (i ? "|" : "") << combo->GetString(i).utf8_string();
    } else if (auto* text = dynamic_cast<wxTextCtrl*>(w))
        out << Quoted(text->GetValue());
    else if (auto* book = dynamic_cast<wxNotebook*>(w))
        out << "page=" << book->GetSelection();
    else if (dynamic_cast<wxControl*>(w))
        out << Quoted(w->GetLabel());
    else
        return std::string();
    out << " fg=" << Colour(w->UseForegroundColour(), w->GetForegroundColour())
        << " bg=" << Colour(w->UseBackgroundColour(), w->GetBackgroundColour())
        << (w->IsThisEnabled() ? " enabled" : " disabled");
    return out.str();
}

// Every control with an id of its own under `parent` that is shown: on the
// notebook, every page it holds, in front or not, and none that were taken out
// of it; the secondary windows are not part of the main window.
void Collect(wxWindow* parent, Screen& screen)
{
    auto* book = dynamic_cast<wxNotebook*>(parent);
    for (wxWindow* w : parent->GetChildren()) {
        if (w->IsTopLevel())
            continue;
        if (book ? book->FindPage(w) == wxNOT_FOUND : !w->IsShown())
            continue;
        if (w->GetId() >= 0) {
            const std::string state = Describe(w);
            if (!state.empty()) {
                char key[64];
                std::snprintf(key, sizeof key, "%05d %s", w->GetId(), wxString(w->GetClassInfo()->GetClassName()).utf8_str().data());
                std::string unique = key;
                for (int n = 2; screen.count(unique); ++n)
                    unique = std::string(key) + " #" + std::to_string(n);
                screen[unique] = state;
            }
        }
        Collect(w, screen);
    }
}

class TickScreenTest : public WorkingDirFrameTest, public ::testing::WithParamInterface<sim::ChipKind> {
protected:
    TickScreenTest() { autoMake = false; }

    Screen Capture()
    {
        Screen screen;
        Collect(frame, screen);
        screen["status"] = Quoted(frame->GetStatusBar()->GetStatusText(0));
        return screen;
    }

    // Adds the controls that differ from the last step under `title`.
    void Step(const std::string& title)
    {
        const Screen now = Capture();
        record << "== " << title << "\n";
        for (const auto& [key, state] : now) {
            const auto before = last.find(key);
            if (before == last.end() || before->second != state)
                record << key << "  " << state << "\n";
        }
        for (const auto& [key, state] : last)
            if (!now.count(key))
                record << key << "  (gone)\n";
        last = now;
    }

    // Board time moves one reading period between ticks, as the timer's would.
    void Ticks(int count, const std::string& title)
    {
        for (int n = 0; n < count; ++n) {
            sim::AdvanceTime(600.0);
            Tick();
            Step(title + ", tick " + std::to_string(n + 1));
        }
    }

    void Enter(wxTextCtrl* text, const char* value)
    {
        text->ChangeValue(value);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, text->GetId());
        enter.SetEventObject(text);
        text->ProcessWindowEvent(enter);
    }

    Screen last;
    std::ostringstream record;
};

std::string KindName(sim::ChipKind kind)
{
    return kind == sim::ChipKind::KRV31A ? "31A" : "21A";
}

std::string ExpectedPath(sim::ChipKind kind)
{
    return std::string(KORVA_GUI_TEST_DATA) + "/tick-screens-" + KindName(kind) + ".txt";
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST_P(TickScreenTest, EveryShownControlFollowsTheTicks)
{
    const sim::ChipKind kind = GetParam();
    const bool krv31a = kind == sim::ChipKind::KRV31A;
    sim::SetChipKind(kind);
    MakeFrame();
    frame->Show(true);

    Click(frame->GetStartReadingButton());
    Step("START");
    Ticks(6, "reading");

    sim::ForceOverflow(0, true, false);
    Ticks(2, "sensor 1 reference overflows");
    sim::ForceOverflow(0, false, false);
    Ticks(2, "overflow cleared");

    sim::ForceOverflow(1, false, true);
    Ticks(2, "sensor 2 counter overflows");
    sim::ForceOverflow(1, false, false);
    Ticks(2, "overflow cleared");

    // A valid count with the wrong signature nibble.
    sim::PinRegister(1, 0x08, krv31a ? 0x5B : 0x0B);
    Ticks(2, "sensor 2 signature wrong");
    sim::UnpinRegister(1, 0x08);
    Ticks(2, "signature right");

    sim::PinRegister(1, 0x0C, static_cast<uint8_t>(g_regImage[1][0x0C] ^ 0x01));
    Ticks(1, "sensor 2 reads back a different configuration");
    sim::UnpinRegister(1, 0x0C);
    Ticks(1, "read-back right");

    sim::SetTemperature(0, 41.0);
    Ticks(2, "sensor 1 warmer");

    Click(frame->GetThermometerCheck(0));
    Step("thermometer offset on");
    Ticks(2, "with thermometer offset");

    Click(frame->GetCompensationCheck(1));
    Step("compensation on");
    Ticks(2, "with compensation");

    sim::PinRegister(0, 0x01, 0x40 | 0x03);
    Ticks(2, "sensor 1 requests a charge");
    sim::PinRegister(0, 0x01, 0x80 | 0x40 | 0x04);
    Ticks(2, "sensor 1 recharging");
    sim::UnpinRegister(0, 0x01);
    Ticks(2, "sensor 1 sensing");

    Click(frame->GetEchCheck(0));
    Step("ECH on");
    Ticks(1, "with ECH");

    Click(frame->GetStartReadingButton());
    Step("STOP");
    sim::SetSerials(1300, 1301);
    sim::PinRegister(1, 0x13, 0x82);
    Click(frame->GetStartReadingButton());
    Step("START with other chips");
    Ticks(4, "other chips");
    sim::UnpinRegister(1, 0x13);

    Spin(frame->GetGateTimeSpin(), 500);
    Step("longer gate");
    Ticks(2, "longer gate");

    // The chips time their own windows: the window time and clock take over.
    Choose(frame->GetWindowModeCombo(0), 0);
    Step("sensor 1 counts over its own window");
    Ticks(2, "sensor 1 counting");
    Choose(frame->GetWindowModeCombo(1), 0);
    Step("sensor 2 counts over its own window");
    Ticks(2, "sensor 2 counting");

    Enter(frame->GetSystemClkText(), "65.536");
    Step("faster clock");
    Ticks(2, "faster clock");

    Choose(frame->GetWindowTimeCombo(1), 2);
    Step("sensor 2 window shorter");
    Ticks(2, "shorter window");

    Spin(frame->GetRechargeTargetSpin(0), frame->GetRechargeTargetSpin(0)->GetValue() + 3);
    Step("higher recharge target");
    Ticks(1, "higher target");

    Spin(frame->GetTdivSpin(1), 1);
    Step("sensor 2 TDIV 1");
    Ticks(1, "TDIV 1");

    Choose(frame->GetChargeModeCombo(0), 2);
    Step("sensor 1 charge under bit control");
    Ticks(1, "bit control");

    Click(krv31a ? frame->GetKrv31aNeidcmCheck(0) : frame->GetKrv21aNeidcmCheck(0));
    Step("NEIDCM toggled");
    Ticks(1, "NEIDCM toggled");

    Click(frame->GetLogSpeedAutoCheck());
    Step("automatic period");
    Ticks(2, "automatic period");

    const std::string actual = record.str();
    const std::string path = ExpectedPath(kind);
    if (const char* write = std::getenv("KORVA_WRITE_TICK_SCREENS"); write && *write == '1') {
        std::ofstream(path, std::ios::binary) << actual;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no expected screens at " << path;
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The first difference, with the step it belongs to.
    const std::vector<std::string> want = Lines(expected), got = Lines(actual);
    std::string step;
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "(end)";
        const std::string g = i < got.size() ? got[i] : "(end)";
        if (w.rfind("== ", 0) == 0)
            step = w;
        ASSERT_EQ(g, w) << "line " << i + 1 << " of " << path << ", in step \"" << step << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, TickScreenTest, ::testing::Values(sim::ChipKind::KRV21A, sim::ChipKind::KRV31A),
                         [](const auto& info) { return "KRV" + KindName(info.param); });
