// The main frame's menu bar as the technician meets it.
#include "tests/support/GuiTest.h"

namespace {

struct Item {
    int         id;
    const char* label;
    const char* help;
};

struct Menu {
    const char*       title;
    std::vector<Item> items;
};

const Menu kMenus[] = {
    {"&File",
     {{10055, "Load compensation\tAlt-l", "Load compensation file"},
      {10056, "&Exit\tAlt-x", "Beendet die Anwendung"}}},
    {"Factory",
     {{10058, "Validate sample", ""},
      {10059, "Validate RTC", ""},
      {10060, "Validate TC", ""},
      {10061, "Set Population", ""},
      {10062, "Generate compensation", ""}}},
};

const Item kGenerateItems[] = {
    {10063, "Generate single file", ""},
    {10064, "Generate LOT", ""},
    {10065, "Generate all files", ""},
};

// Compares one menu's items, in order, with `expected`; all are plain items.
void ExpectItems(wxMenu* menu, const Item* expected, size_t count)
{
    const wxMenuItemList& items = menu->GetMenuItems();
    ASSERT_EQ(items.size(), count);
    size_t i = 0;
    for (const wxMenuItem* item : items) {
        const Item& spec = expected[i++];
        SCOPED_TRACE(spec.label);
        EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
        EXPECT_EQ(item->GetId(), spec.id);
        EXPECT_EQ(item->GetItemLabel(), spec.label);
        EXPECT_EQ(item->GetHelp(), spec.help);
        EXPECT_EQ(item->IsSubMenu(), spec.id == 10062);
    }
}

} // namespace

TEST_F(FrameTest, MenuBarHasItsTwoMenusAndTheGenerateSubmenu)
{
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), std::size(kMenus));
    for (size_t m = 0; m < std::size(kMenus); ++m) {
        SCOPED_TRACE(kMenus[m].title);
        EXPECT_EQ(bar->GetMenuLabel(m), kMenus[m].title);
        ExpectItems(bar->GetMenu(m), kMenus[m].items.data(), kMenus[m].items.size());
    }
    wxMenuItem* generate = bar->FindItem(10062);
    ASSERT_NE(generate, nullptr);
    ASSERT_NE(generate->GetSubMenu(), nullptr);
    ExpectItems(generate->GetSubMenu(), kGenerateItems, std::size(kGenerateItems));
}

// "&Exit" asks the frame to close and leaves it free to refuse.
TEST_F(FrameTest, ExitAsksTheFrameToCloseWithAVetoAllowed)
{
    bool asked = false, canVeto = false;
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& close) {
        asked = true;
        canVeto = close.CanVeto();
        close.Veto();
    });
    wxCommandEvent choose(wxEVT_MENU, ID_MENU_EXIT);
    choose.SetEventObject(frame);
    frame->ProcessWindowEvent(choose);
    wxTheApp->ProcessIdle();

    EXPECT_TRUE(asked);
    EXPECT_TRUE(canVeto);
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));
    EXPECT_FALSE(frame->IsBeingDeleted());
}
