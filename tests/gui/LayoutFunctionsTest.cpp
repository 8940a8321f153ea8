// The layout-function form, the logo, the notebook and the secondary windows' contents.
#include "tests/gui/LayoutFixtures.h"
#include "tests/support/GuiTest.h"

#include <wx/listctrl.h>
#include <wx/radiobox.h>

#include "layouts/Logo.h"

namespace {

using LayoutFunction = wxSizer* (*)(wxWindow*, bool, bool);

// Pairs a layout function with the name its test instances carry.
struct NamedLayout {
    const char* name;
    LayoutFunction build;
};

// Every layout function, each run through all three flag tests below.
const NamedLayout kLayouts[] = {
    {"MainPanel",           CreateMainPanel},
    {"Dashboard",           CreateDashboardPage},
    {"KRV21A",              CreateKRV21AConfigPage},
    {"KRV31A",              CreateKRV31AConfigPage},
    {"QLM",                 CreateQLMConfigPage},
    {"Zapping",             CreateZappingPage},
    {"Compensation",        CreateCompensationPage},
    {"PX4410",              CreatePX4410Page},
    {"DataMatrix",          CreateDataMatrixContent},
    {"ProcedureSelection",  CreateProcedureSelectionContent},
    {"PopulationSelection", CreatePopulationSelectionContent},
};

// The panel starts at an unusual size and min size, so any change a layout function makes to them
// shows.
class LayoutFlagsTest : public BareWindowTest, public ::testing::WithParamInterface<NamedLayout> {
protected:
    const wxSize kStartSize{333, 222};
    const wxSize kStartMinSize{111, 77};

    void SetUp() override
    {
        BareWindowTest::SetUp();
        panel->SetSize(kStartSize);
        panel->SetMinSize(kStartMinSize);
    }
};

TEST_P(LayoutFlagsTest, WithoutSetSizerNothingIsInstalledAndCallFitIsIgnored)
{
    // The function's second argument is callFit and its third setSizer; here setSizer is false for
    // both callFit values.
    for (bool callFit : {false, true}) {
        SCOPED_TRACE(callFit ? "callFit" : "no callFit");
        // Clears the previous round's controls, so each build starts on an empty panel.
        panel->DestroyChildren();
        wxSizer* top = GetParam().build(panel, callFit, false);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(panel->GetSizer(), nullptr);
        EXPECT_EQ(panel->GetSize(), kStartSize);
        EXPECT_EQ(panel->GetMinSize(), kStartMinSize);

        // The returned sizer is complete and can still be installed.
        panel->SetSizer(top);
        EXPECT_EQ(panel->GetSizer(), top);
        // Detaches the sizer and, by wx's default, deletes it, leaving the panel without a sizer
        // as the next round expects.
        panel->SetSizer(nullptr);
    }
}

TEST_P(LayoutFlagsTest, SetSizerAloneKeepsSizeAndMinSize)
{
    wxSizer* top = GetParam().build(panel, false, true);
    EXPECT_EQ(panel->GetSizer(), top);
    EXPECT_EQ(panel->GetSize(), kStartSize);
    EXPECT_EQ(panel->GetMinSize(), kStartMinSize);
}

TEST_P(LayoutFlagsTest, SetSizerWithCallFitGivesTheSizeHints)
{
    // With both flags, the panel's min client size and client size become the sizer's min size.
    wxSizer* top = GetParam().build(panel, true, true);
    EXPECT_EQ(panel->GetSizer(), top);
    const wxSize fitted = top->GetMinSize();
    EXPECT_EQ(panel->GetMinClientSize(), fitted);
    EXPECT_EQ(panel->GetClientSize(), fitted);
}

// Test instances are named after the layout, for example
// EveryLayout/LayoutFlagsTest.SetSizerAloneKeepsSizeAndMinSize/QLM.
INSTANTIATE_TEST_SUITE_P(EveryLayout, LayoutFlagsTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<NamedLayout>& info) { return info.param.name; });

TEST(LogoTest, OnlyIndexZeroGivesTheLogo)
{
    const wxBitmap logo = GetLogoBitmap(0);
    ASSERT_TRUE(logo.IsOk());
    EXPECT_EQ(logo.GetWidth(), 150);
    EXPECT_EQ(logo.GetHeight(), 56);

    // Rows top to bottom, three bytes per pixel, no padding.
    const wxImage image = logo.ConvertToImage();
    // The sample points include the top-left and bottom-right corners, so a wrong row length or
    // offset would show.
    for (const wxPoint& p : {wxPoint(0, 0), wxPoint(27, 28), wxPoint(75, 20), wxPoint(149, 55)}) {
        const unsigned char* rgb = g_logoPixels + 3 * (p.y * kLogoWidth + p.x);
        EXPECT_EQ(image.GetRed(p.x, p.y), rgb[0]) << p.x << "," << p.y;
        EXPECT_EQ(image.GetGreen(p.x, p.y), rgb[1]) << p.x << "," << p.y;
        EXPECT_EQ(image.GetBlue(p.x, p.y), rgb[2]) << p.x << "," << p.y;
    }
    // The bitmap is plain RGB, with no alpha or mask.
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_FALSE(image.HasMask());

    // Any index other than 0, even one far out of range, gives an invalid bitmap rather than a
    // failure.
    for (size_t index : {size_t(1), size_t(2), size_t(1000)})
        EXPECT_FALSE(GetLogoBitmap(index).IsOk()) << index;
}

// Each page is a wxPanel named "panel", with a wx-generated (negative) id, no border, tab
// traversal and its own sizer; the dashboard starts selected.
TEST_F(MainPanelTest, NotebookHoldsTheSevenPagesInOrder)
{
    const char* const titles[] = {"Dashboard", "KRV-21A configurations", "KRV-31A configurations", "QLM",
                                  "ZAPPING", "Thermal compensation", "PX4410"};
    for (size_t i = 0; i < WXSIZEOF(titles); ++i) {
        EXPECT_EQ(notebook->GetPageText(i), titles[i]);
        wxWindow* page = notebook->GetPage(i);
        EXPECT_TRUE(page->IsKindOf(wxCLASSINFO(wxPanel))) << i;
        EXPECT_LT(page->GetId(), 0) << i;
        EXPECT_EQ(page->GetName(), "panel");
        EXPECT_TRUE(page->HasFlag(wxNO_BORDER) && page->HasFlag(wxTAB_TRAVERSAL)) << i;
        ASSERT_NE(page->GetSizer(), nullptr) << i;
    }
    EXPECT_EQ(notebook->GetSelection(), 0);
}

// The notebook's min size is at least 800 by 490, and no smaller than any page's sizer needs.
TEST_F(MainPanelTest, NotebookIsAtLeastNominalAndFitsEveryPage)
{
    const wxSize min = notebook->GetMinSize();
    EXPECT_GE(min.x, 800);
    EXPECT_GE(min.y, 490);
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        const wxSize page = notebook->GetPage(i)->GetSizer()->GetMinSize();
        EXPECT_GE(min.x, page.x) << i;
        EXPECT_GE(min.y, page.y) << i;
    }
}

// Builds secondary contents straight on the bare frame rather than its panel, as the main frame
// does with its secondary frames.
class SecondaryContentTest : public BareWindowTest {};

TEST_F(SecondaryContentTest, ProcedureRadioBoxListsTheSevenProceduresInOneColumn)
{
    CreateProcedureSelectionContent(frame, true, true);
    // Get searches the whole frame, so the parent check that follows confirms the box sits on the
    // frame itself.
    auto* radio = Get<wxRadioBox>(ID_PROCEDURE_RADIO);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->GetParent(), frame);
    EXPECT_EQ(radio->GetLabel(), wxString::FromUTF8("Selección de procedimiento"));
    const char* const items[] = {
        "0- SN Zapping (no loggea)",
        "1- Primera recarga",
        "2- Caracterización en temperatura",
        "3- Caracterización en radiacion (PREVIO)",
        "4- Caracterización en radiación (POST)",
        "5- Preventa",
        "6- Medidas Labo",
    };
    ASSERT_EQ(radio->GetCount(), WXSIZEOF(items));
    for (unsigned i = 0; i < WXSIZEOF(items); ++i)
        EXPECT_EQ(radio->GetString(i), wxString::FromUTF8(items[i])) << i;
    EXPECT_EQ(radio->GetSelection(), 0);
    // One column, fixed by wxRA_SPECIFY_COLS, so the seven items stack vertically.
    EXPECT_EQ(radio->GetColumnCount(), 1u);
    EXPECT_TRUE(radio->HasFlag(wxRA_SPECIFY_COLS));
    EXPECT_EQ(radio->GetFont().GetPointSize(), 12);
    EXPECT_EQ(radio->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(radio->GetMinSize(), wxSize(400, 250));

    auto* ok = Get<wxButton>(ID_PROCEDURE_OK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), "OK");
    EXPECT_EQ(ok->GetParent(), frame);
}

TEST_F(SecondaryContentTest, DataMatrixIsAnEmptyReportList)
{
    // A report-view list with no columns or items yet, in a 12-point fixed-width font.
    CreateDataMatrixContent(frame, true, true);
    auto* list = Get<wxListCtrl>(ID_DATA_MATRIX_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetParent(), frame);
    EXPECT_TRUE(list->InReportView());
    EXPECT_TRUE(list->HasFlag(wxBORDER_SUNKEN));
    EXPECT_EQ(list->GetColumnCount(), 0);
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->GetMinSize(), wxSize(750, 650));
    const wxFont font = list->GetFont();
    EXPECT_EQ(font.GetPointSize(), 12);
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_TRUE(font.IsFixedWidth());
}

TEST_F(SecondaryContentTest, PopulationSelectionStartsEmptyAndGivesWayToALaterSizer)
{
    // The content installs an empty vertical box on the frame and adds no controls.
    wxSizer* top = CreatePopulationSelectionContent(frame, true, true);
    EXPECT_EQ(frame->GetSizer(), top);
    EXPECT_EQ(top->GetItemCount(), 0u);
    auto* box = dynamic_cast<wxBoxSizer*>(top);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetOrientation(), wxVERTICAL);
    // Only the bare frame's own panel is there; the content adds no window.
    EXPECT_EQ(frame->GetChildren().size(), 1u);

    frame->SetSizer(new wxBoxSizer(wxHORIZONTAL));   // deletes the empty one
    EXPECT_NE(frame->GetSizer(), top);
}

// GTK measures a label before its font has taken effect; whichever page the
// technician opens, no caption of default size may come out narrower than its
// text in its own font.
TEST_F(FrameTest, CaptionsShowTheirWholeTextOnEveryPage)
{
    // Twenty yields 10 ms apart, about 200 ms, give GTK time to apply fonts and lay out the shown
    // page.
    const auto settle = [] {
        for (int i = 0; i < 20; ++i) {
            wxYield();
            wxMilliSleep(10);
        }
    };
    frame->Show();
    settle();
    wxNotebook* notebook = frame->GetNotebook();
    ASSERT_GE(notebook->GetPageCount(), 2u);
    // Pages are visited from last to first, so the dashboard ends up selected. page-- > 0 tests
    // before decrementing, covering count − 1 down to 0.
    for (size_t page = notebook->GetPageCount(); page-- > 0;) {
        notebook->SetSelection(page);
        settle();
        SCOPED_TRACE(notebook->GetPageText(page).ToStdString());
        for (wxWindow* w : notebook->GetPage(page)->GetChildren()) {
            auto* caption = dynamic_cast<wxStaticText*>(w);
            // Captions given an explicit min width (x of 0 or more) are skipped; only
            // default-sized ones must fit their text.
            if (!caption || caption->GetMinSize().x >= 0)
                continue;
            // The caption's width must reach its label's width in the caption's own font, which
            // GetTextExtent measures.
            EXPECT_GE(caption->GetSize().x, caption->GetTextExtent(caption->GetLabel()).x)
                << "'" << caption->GetLabel() << "'";
        }
    }
}

// The main frame fills its hidden secondary frames with these contents, and its
// getters reach them through the whole window tree.
TEST_F(FrameTest, SecondaryFramesHoldTheirContents)
{
    // Each control's parent is checked against its own secondary frame, so a control built in the
    // wrong frame fails.
    ASSERT_NE(frame->GetDataMatrixList(), nullptr);
    EXPECT_EQ(frame->GetDataMatrixList()->GetParent(), frame->DataMatrixFrame());
    ASSERT_NE(frame->GetProcedureRadio(), nullptr);
    EXPECT_EQ(frame->GetProcedureRadio()->GetParent(), frame->ProcedureFrame());
    EXPECT_EQ(frame->GetProcedureRadio()->GetCount(), 7u);
    ASSERT_NE(frame->Find<wxButton>(ID_PROCEDURE_OK), nullptr);
    EXPECT_EQ(frame->Find<wxButton>(ID_PROCEDURE_OK)->GetParent(), frame->ProcedureFrame());
    EXPECT_NE(frame->PopulationFrame()->GetSizer(), nullptr);
    // All three secondary frames stay hidden after start-up.
    for (wxFrame* secondary : {frame->DataMatrixFrame(), frame->ProcedureFrame(), frame->PopulationFrame()})
        EXPECT_FALSE(secondary->IsShown());
}

} // namespace
