// The sizes the layouts give were chosen for another toolkit's metrics. Under GTK
// every control must still show its whole content (label, value, spin arrows,
// longest choice), GTK must find nothing to complain about on the console, and
// the main window must fit a 1920 x 1080 screen.
#include "tests/support/GuiTest.h"
#include "tests/support/FileBytes.h"
#include "tests/support/Joined.h"
#include "tests/support/ScreenChecks.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "layouts/LayoutKit.h"
#include "layouts/Layouts.h"
#include "layouts/ToolkitSizing.h"
#include "platform/d2xx/SimBoard.h"

namespace {

using screen::ExpectShownControlsWhole;
using screen::Settle;

const wxSize kScreen(1920, 1080);

// Shows each page of the notebook in turn and runs `check` on it.
void ForEachPage(wxNotebook* notebook, const std::function<void(wxWindow* page)>& check)
{
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        notebook->SetSelection(i);
        Settle();
        SCOPED_TRACE(notebook->GetPageText(i).ToStdString());
        check(notebook->GetPage(i));
    }
}

class ToolkitFrameTest : public FrameTest, public ::testing::WithParamInterface<sim::ChipKind> {
protected:
    ToolkitFrameTest() { autoMake = false; }

    void ShowFrame()
    {
        sim::SetChipKind(GetParam());
        MakeFrame();
        frame->GetLogToFileCheck()->SetValue(false);   // this run writes no files
        frame->Show();
        Settle();
    }
};

std::string KindName(const ::testing::TestParamInfo<sim::ChipKind>& info)
{
    return info.param == sim::ChipKind::KRV31A ? "Krv31a" : "Krv21a";
}

// From start-up through every page the technician can reach, a reading run and
// its stop, GTK and GLib have nothing to say.
TEST_P(ToolkitFrameTest, ConsoleStaysSilentFromStartToStop)
{
    ToolkitLogRecorder toolkit;
    ShowFrame();
    ForEachPage(frame->GetNotebook(), [](wxWindow*) {});
    frame->GetNotebook()->SetSelection(0);
    Settle();

    Click(frame->GetStartReadingButton());
    ASSERT_TRUE(frame->Timer()->IsRunning());
    for (int i = 0; i < 5; ++i)
        Tick();
    Settle();
    Click(frame->GetStartReadingButton());
    EXPECT_FALSE(frame->Timer()->IsRunning());
    Settle();

    EXPECT_TRUE(toolkit.messages.empty()) << Joined(toolkit.messages);
}

TEST_P(ToolkitFrameTest, EveryShownControlShowsItsWholeContentAndTheWindowFitsTheScreen)
{
    ShowFrame();
    ForEachPage(frame->GetNotebook(), [&](wxWindow* page) { ExpectShownControlsWhole(page); });
    wxWindow* mainPanel = frame->GetChildren().GetFirst()->GetData();
    ExpectShownControlsWhole(mainPanel);

    const wxSize size = frame->GetSize();
    EXPECT_LE(size.x, kScreen.x);
    EXPECT_LE(size.y, kScreen.y);
}

// The layout gives each of these sets of controls in one group one width; the
// toolkit needs more for some of their texts (the Apply config buttons would be
// 120, 119, 112 and 100 px), and they keep one width, the widest need, so that
// their rows and columns line up.
TEST_P(ToolkitFrameTest, ControlsGivenOneWidthInAGroupShareTheWidestNeed)
{
    ShowFrame();
    struct Set {
        const char* what;
        std::vector<int> ids;
    };
    const Set sets[] = {
        {"Apply config buttons", {ID_AUTO_TARGET, ID_SET_TO_ZERO, ID_CHARGE_ALL, ID_FORCE_ALL}},
        {"Plot windows check boxes", {ID_SHOW_PLOT1, ID_SHOW_PLOT2}},
        {"Sensor 1 window combo boxes", {ID_WINDOW_MODE, ID_WINDOW_TIME}},
        {"Sensor 2 window combo boxes", {ID_WINDOW_MODE + 1, ID_WINDOW_TIME + 1}},
        {"Sensor 1 linear coefficients", {ID_LINEAR_A, ID_LINEAR_B}},
        {"Sensor 2 linear coefficients", {ID_LINEAR_A + 1, ID_LINEAR_B + 1}},
    };
    wxNotebook* notebook = frame->GetNotebook();
    for (const Set& set : sets) {
        SCOPED_TRACE(set.what);
        std::vector<wxControl*> controls;
        for (int id : set.ids) {
            controls.push_back(dynamic_cast<wxControl*>(frame->FindWindow(id)));
            ASSERT_NE(controls.back(), nullptr) << id;
        }
        // Laid out on the page the notebook shows.
        for (wxWindow* page = controls[0]->GetParent(); page->GetParent(); page = page->GetParent()) {
            if (page->GetParent() == notebook) {
                notebook->SetSelection(notebook->FindPage(page));
                Settle();
            }
        }
        std::vector<int> widths;
        int widestNeed = 0;
        for (wxControl* control : controls) {
            widths.push_back(control->GetSize().x);
            widestNeed = std::max({widestNeed, screen::Need(control).x,
                                   dynamic_cast<layout::AwaitsFirstSize*>(control)->GivenSize().x});
        }
        EXPECT_EQ(widths, std::vector<int>(controls.size(), widths[0]));
        EXPECT_GE(widths[0], widestNeed);
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ToolkitFrameTest,
                         ::testing::Values(sim::ChipKind::KRV21A, sim::ChipKind::KRV31A), KindName);

// A one-line entry (text or spin control) has the height a plain one of its
// kind gets, on every page, however wide the values a compensation file found
// at start-up make it; and the window's size does not depend on those values.
class EntryHeightTest : public WorkingDirFrameTest, public ::testing::WithParamInterface<sim::ChipKind> {
protected:
    EntryHeightTest() { autoMake = false; }

    // Shows a fresh main window and checks every entry's height on every page.
    wxSize ShowAndCheckEntries()
    {
        ResetMeasurementState();
        sim::Reset();
        sim::SetRealTime(false);
        sim::SetChipKind(GetParam());
        MakeFrame();
        frame->GetLogToFileCheck()->SetValue(false);   // this run writes no files
        frame->Show();
        Settle();

        wxNotebook* notebook = frame->GetNotebook();
        auto* plainText = new wxTextCtrl(notebook->GetPage(0), wxID_ANY, "0");
        auto* plainSpin = new wxSpinCtrl(notebook->GetPage(0), wxID_ANY, "0");
        const int textHeight = plainText->GetSize().y;
        const int spinHeight = plainSpin->GetSize().y;
        plainText->Destroy();
        plainSpin->Destroy();

        ForEachPage(notebook, [&](wxWindow* page) {
            screen::ForEachControl(page, [&](wxControl* control) {
                auto* text = dynamic_cast<wxTextCtrl*>(control);
                if (text && !text->IsMultiLine()) {
                    EXPECT_EQ(control->GetSize().y, textHeight) << screen::Describe(control);
                }
                if (dynamic_cast<wxSpinCtrl*>(control)) {
                    EXPECT_EQ(control->GetSize().y, spinHeight) << screen::Describe(control);
                }
            });
        });
        return frame->GetSize();
    }
};

TEST_P(EntryHeightTest, EntriesKeepTheDefaultHeightWhateverValuesAFileBrings)
{
    ToolkitLogRecorder toolkit;
    const wxSize withoutFile = ShowAndCheckEntries();
    delete frame;
    frame = nullptr;

    // Coefficients and offsets whose "%f" texts are wider than their 80 px
    // entries: four digits before the point, or a sign and three.
    const std::string key = GetParam() == sim::ChipKind::KRV31A ? "KRV31A_COMP_FILE" : "KRV21A_COMP_FILE";
    WriteAll(dir / "COMP_KRV_1200.txt",
             key + "\r\nMODE,0\r\n#GENERAL\r\nSN1,HZRAD1,TOFF1,SN2,HZRAD2,TOFF2\r\n"
                   "1200,412.9,0,1201,300.5,0\r\n#SET TO ZERO\r\nOFF1,OFF2\r\n-123.25\t,4567.5\r\n"
                   "#0, LINEAR\r\nA1,B1,A2,B2\r\n1024.5,-1234.5,-999.125,2048\r\n#1, LUT\r\n"
                   "X1,Y1,X2,Y2\r\n40000,50000,40000,50000\r\n#EOLUT\r\n");
    const wxSize withFile = ShowAndCheckEntries();
    ASSERT_EQ(frame->GetLinearBText(0)->GetValue(), "-1234.500000");
    EXPECT_GT(screen::Need(frame->GetLinearBText(0)).x, 80) << "the values fit their entries";
    EXPECT_EQ(withFile, withoutFile) << "the window is " << withFile.x << "x" << withFile.y << " with the file, "
                                     << withoutFile.x << "x" << withoutFile.y << " without";
    EXPECT_TRUE(toolkit.messages.empty()) << Joined(toolkit.messages);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, EntryHeightTest,
                         ::testing::Values(sim::ChipKind::KRV21A, sim::ChipKind::KRV31A), KindName);

// Detection takes pages out of the main window before it is shown; built on
// their own, all seven show their whole content, quietly, within the screen.
TEST(ToolkitPagesTest, AllSevenPagesShowTheirWholeContentQuietly)
{
    ToolkitLogRecorder toolkit;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "pages");
    auto* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    wxSizer* sizer = CreateMainPanel(panel, true, true);
    ASSERT_TRUE(ScreenHolds(frame->ClientToWindowSize(sizer->GetMinSize())));
    sizer->Fit(frame);
    frame->Show();
    layout::RefitShownPanel(panel, frame);   // as the main window does when first shown
    Settle();

    auto* notebook = dynamic_cast<wxNotebook*>(frame->FindWindow(ID_NOTEBOOK));
    ASSERT_NE(notebook, nullptr);
    ASSERT_EQ(notebook->GetPageCount(), 7u);
    ForEachPage(notebook, [](wxWindow* page) { ExpectShownControlsWhole(page); });
    EXPECT_LE(frame->GetSize().x, kScreen.x);
    EXPECT_LE(frame->GetSize().y, kScreen.y);
    delete frame;
    EXPECT_TRUE(toolkit.messages.empty()) << Joined(toolkit.messages);
}

// A control made through layout::New is not measured before its layout runs;
// the layout's pass gives it the size a control created the plain way measures
// once the toolkit has applied its font, and it stays the toolkit's class for
// lookups by type.
TEST(ToolkitSizingTest, ControlsMadeUnmeasuredComeOutOfTheLayoutWithTheirStyledSize)
{
    struct Case {
        const char* what;
        bool withFont;
        std::function<wxControl*(wxWindow* parent, bool plain)> make;
    };
    const Case cases[] = {
        {"check box", false, [](wxWindow* p, bool plain) -> wxControl* {
             return plain ? new wxCheckBox(p, 100, "FORCECH") : layout::New<wxCheckBox>(p, 100, "FORCECH");
         }},
        {"caption with a font", true, [](wxWindow* p, bool plain) -> wxControl* {
             return plain ? new wxStaticText(p, 100, "Recharge threshold")
                          : layout::New<wxStaticText>(p, 100, "Recharge threshold");
         }},
        {"spin with a given width", false, [](wxWindow* p, bool plain) -> wxControl* {
             const wxSize size(60, -1);
             return plain ? new wxSpinCtrl(p, 100, "250", wxDefaultPosition, size, 0, 0, 1000, 250)
                          : layout::New<wxSpinCtrl>(p, 100, "250", wxDefaultPosition, size, 0, 0, 1000, 250);
         }},
        {"button with a font and a given height", true, [](wxWindow* p, bool plain) -> wxControl* {
             const wxSize size(-1, 30);
             return plain ? new wxButton(p, 100, "Reconnect", wxDefaultPosition, size)
                          : layout::New<wxButton>(p, 100, "Reconnect", wxDefaultPosition, size);
         }},
        {"entry", false, [](wxWindow* p, bool plain) -> wxControl* {
             const wxSize size(50, -1);
             return plain ? new wxTextCtrl(p, 100, "32.768", wxDefaultPosition, size)
                          : layout::New<wxTextCtrl>(p, 100, "32.768", wxDefaultPosition, size);
         }},
    };
    struct Made {
        wxControl* plain;
        wxControl* unmeasured;
        wxSize firstSize;   // of the unmeasured one, as its layout left it
    };
    std::vector<Made> made;

    ToolkitLogRecorder toolkit;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "unmeasured");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    frame->SetSizer(row);
    for (const Case& c : cases) {
        wxControl* pair[2];
        for (bool plain : {true, false}) {
            auto* panel = new wxPanel(frame);
            wxControl* control = c.make(panel, plain);
            if (c.withFont)
                control->SetFont(layout::Swiss(10));
            panel->SetSizer(new wxBoxSizer(wxVERTICAL));
            panel->GetSizer()->Add(control);
            layout::FitControlsToContent(panel);
            row->Add(panel);
            pair[plain ? 0 : 1] = control;
        }
        made.push_back({pair[0], pair[1], pair[1]->GetSize()});
    }
    frame->Show();
    Settle();

    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Made& m = made[i];
        m.plain->InvalidateBestSize();
        EXPECT_EQ(m.firstSize, m.plain->GetEffectiveMinSize());
        EXPECT_EQ(m.unmeasured->GetBestSize(), m.plain->GetBestSize());
        EXPECT_EQ(m.unmeasured->GetMinSize().x, m.plain->GetMinSize().x);
        // An entry keeps the height it was made with as its least height.
        EXPECT_EQ(m.unmeasured->GetEffectiveMinSize(), m.firstSize);
        EXPECT_STREQ(m.unmeasured->GetClassInfo()->GetClassName(), m.plain->GetClassInfo()->GetClassName());
    }
    delete frame;
    EXPECT_TRUE(toolkit.messages.empty()) << Joined(toolkit.messages);
}

} // namespace
