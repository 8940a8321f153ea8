// The frame remembers the controls its getters found; a remembered control
// that went away or took another id is not handed out again.
#include "tests/support/GuiTest.h"

namespace {

constexpr int kSpareId = 4242;

} // namespace

TEST_F(FrameTest, RememberedControlsFollowDestructionAndNewIds)
{
    wxWindow* page = frame->GetNotebook()->GetPage(0);
    auto* first = new wxButton(page, kSpareId, "first");
    EXPECT_EQ(frame->Find<wxButton>(kSpareId), first);
    EXPECT_EQ(frame->Find<wxButton>(kSpareId), first);

    delete first;
    EXPECT_EQ(frame->Find<wxButton>(kSpareId), nullptr);

    auto* second = new wxButton(page, kSpareId, "second");
    EXPECT_EQ(frame->Find<wxButton>(kSpareId), second);

    second->SetId(kSpareId + 1);
    EXPECT_EQ(frame->Find<wxButton>(kSpareId), nullptr);
    EXPECT_EQ(frame->Find<wxButton>(kSpareId + 1), second);
    delete second;
}
