// The hidden population window: one box per socket of a distribution board.
#include "tests/support/GuiTest.h"

#include <wx/statline.h>

namespace {

// The caption of the innermost group box around `target` in the sizer tree, or "".
bool FindGroupOf(wxSizer* sizer, wxWindow* target, const wxString& group, wxString* found)
{
    wxString inner = group;
    if (auto* box = dynamic_cast<wxStaticBoxSizer*>(sizer))
        inner = box->GetStaticBox()->GetLabel();
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (item->GetWindow() == target) {
            *found = inner;
            return true;
        }
        if (item->GetSizer() && FindGroupOf(item->GetSizer(), target, inner, found))
            return true;
    }
    return false;
}

} // namespace

TEST_F(FrameTest, PopulationWindowHoldsAHundredUncheckedSocketBoxesInCreationOrder)
{
    std::vector<int> expected;
    for (int t = 0; t < 4; ++t)
        for (int c = 0; c < 5; ++c)
            for (int s : {1, 0, 2, 3, 4})
                expected.push_back(26000 + 25 * t + 5 * c + s);

    std::vector<int> created;
    int lines = 0;
    for (wxWindow* child : frame->PopulationFrame()->GetChildren()) {
        if (auto* box = dynamic_cast<wxCheckBox*>(child)) {
            created.push_back(box->GetId());
            EXPECT_FALSE(box->GetValue()) << box->GetId();
            EXPECT_EQ(box->GetLabel(), wxString::Format("S %d", (box->GetId() - 26000) % 5));
            EXPECT_EQ(frame->GetSocketCheck(box->GetId() - 26000), box);
        } else if (auto* line = dynamic_cast<wxStaticLine*>(child)) {
            ++lines;
            EXPECT_EQ(line->GetId(), ID_POPULATION_LINE);
            EXPECT_FALSE(line->IsVertical());
        }
    }
    EXPECT_EQ(created, expected);
    EXPECT_EQ(lines, 20);

    auto* propose = frame->Find<wxButton>(ID_POPULATION_PROPOSE);
    auto* ok = frame->Find<wxButton>(ID_POPULATION_OK);
    ASSERT_TRUE(propose && ok);
    EXPECT_EQ(propose->GetLabel(), "Propose");
    EXPECT_EQ(ok->GetLabel(), "OK");
    EXPECT_EQ(propose->GetParent(), frame->PopulationFrame());
    EXPECT_FALSE(frame->PopulationFrame()->IsShown());
    // The window's size hints come from its content, not from the empty start.
    EXPECT_EQ(frame->PopulationFrame()->GetMinSize(),
              frame->PopulationFrame()->GetSizer()->GetMinSize() +
                  (frame->PopulationFrame()->GetSize() - frame->PopulationFrame()->GetClientSize()));
}

TEST_F(FrameTest, SocketBoxesSitInTheirCarrierGroups)
{
    const struct {
        int index;
        const char* group;
    } cases[] = {
        {0, "Carrier 0_0"},
        {1, "Carrier 0_0"},
        {7, "Carrier 0_1"},
        {26, "Carrier 1_0"},
        {99, "Carrier 3_4"},
    };
    wxSizer* top = frame->PopulationFrame()->GetSizer();
    ASSERT_NE(top, nullptr);
    for (const auto& c : cases) {
        wxCheckBox* box = frame->GetSocketCheck(c.index);
        ASSERT_NE(box, nullptr) << c.index;
        EXPECT_EQ(box->GetId(), 26000 + c.index);
        wxString group;
        ASSERT_TRUE(FindGroupOf(top, box, "", &group)) << c.index;
        EXPECT_EQ(group, c.group) << c.index;
    }
    wxString group;
    wxWindow* board = cMainFrame::FindInWindowTree(frame->PopulationFrame(), ID_CAPTION);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetLabel(), "Distribution board");
    ASSERT_TRUE(FindGroupOf(top, board, "", &group));
    EXPECT_EQ(group, "USB Board");
}
