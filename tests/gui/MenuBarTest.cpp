// The main frame's menu bar as the technician meets it.
#include "tests/support/GuiTest.h"

#include "platform/d2xx/SimBoard.h"

namespace {

// One expected menu entry: its command id, the label exactly as built (the text after a tab is the
// accelerator), and the help string shown in the status bar, which is empty for most Factory
// items.
struct Item {
    int         id;
    const char* label;
    const char* help;
};

// A top-level menu as it should appear: its title, and its items in the order the menu lists them.
struct Menu {
    const char*       title;
    std::vector<Item> items;
};

// The expected bar from left to right. Order matters, because the test reads menus by position and
// ExpectItems walks each item list in step with the menu.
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

// The items of the submenu that hangs on entry 10062, checked separately since that submenu is not
// a top-level menu.
const Item kGenerateItems[] = {
    {10063, "Generate single file", ""},
    {10064, "Generate LOT", ""},
    {10065, "Generate all files", ""},
};

// Compares one menu's items, in order, with `expected`; all are plain items.
void ExpectItems(wxMenu* menu, const Item* expected, size_t count)
{
    const wxMenuItemList& items = menu->GetMenuItems();
    // A fatal assertion here only leaves this helper, which stops it from reading `expected` past
    // `count`; the calling test goes on with its other menus.
    ASSERT_EQ(items.size(), count);
    size_t i = 0;
    for (const wxMenuItem* item : items) {
        // `i` advances with the menu's own list, so the nth item in the menu is compared with the
        // nth entry of `expected`.
        const Item& spec = expected[i++];
        SCOPED_TRACE(spec.label);
        EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
        EXPECT_EQ(item->GetId(), spec.id);
        EXPECT_EQ(item->GetItemLabel(), spec.label);
        EXPECT_EQ(item->GetHelp(), spec.help);
        // Only entry 10062 may carry a submenu; every other entry, including the submenu's own
        // items, must be a plain item.
        EXPECT_EQ(item->IsSubMenu(), spec.id == 10062);
    }
}

} // namespace

TEST_F(FrameTest, MenuBarHasItsTwoMenusAndTheGenerateSubmenu)
{
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // The count is asserted first so that the index loop below never asks the bar for a menu it
    // does not have.
    ASSERT_EQ(bar->GetMenuCount(), std::size(kMenus));
    for (size_t m = 0; m < std::size(kMenus); ++m) {
        SCOPED_TRACE(kMenus[m].title);
        EXPECT_EQ(bar->GetMenuLabel(m), kMenus[m].title);
        ExpectItems(bar->GetMenu(m), kMenus[m].items.data(), kMenus[m].items.size());
    }
    // FindItem searches the whole bar, submenus included, so the Generate entry is found by id
    // wherever it sits.
    wxMenuItem* generate = bar->FindItem(10062);
    ASSERT_NE(generate, nullptr);
    ASSERT_NE(generate->GetSubMenu(), nullptr);
    ExpectItems(generate->GetSubMenu(), kGenerateItems, std::size(kGenerateItems));
}

// "&Exit" asks the frame to close and leaves it free to refuse.
TEST_F(FrameTest, ExitAsksTheFrameToCloseWithAVetoAllowed)
{
    bool asked = false, canVeto = false;
    // The handler records whether the close was offered with a veto allowed, then vetoes it, so
    // the frame stays alive for the checks below.
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& close) {
        asked = true;
        canVeto = close.CanVeto();
        close.Veto();
    });
    // The menu command goes straight into the frame's handler chain, as a user's choice would,
    // with the frame as its source.
    wxCommandEvent choose(wxEVT_MENU, ID_MENU_EXIT);
    choose.SetEventObject(frame);
    frame->ProcessWindowEvent(choose);
    // Idle processing runs work that waits for idle time, so a close or destroy that the exit
    // handler left pending would have happened before the checks.
    wxTheApp->ProcessIdle();

    EXPECT_TRUE(asked);
    EXPECT_TRUE(canVeto);
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));
    EXPECT_FALSE(frame->IsBeingDeleted());
}

// The Factory items without work of their own: choosing one, with the reading
// timer stopped or running, leaves the timer, the limits, the population, the
// status line and the board as they were, and asks nothing.
TEST_F(FrameTest, PlaceholderMenuItemsChangeNothing)
{
    const struct {
        int id;
        const char* label;
    } items[] = {
        {ID_MENU_VALIDATE_SAMPLE, "Validate sample"},
        {ID_MENU_VALIDATE_RTC, "Validate RTC"},
        {ID_MENU_VALIDATE_TC, "Validate TC"},
        {ID_MENU_SET_POPULATION, "Set Population"},
        {ID_MENU_GENERATE_SINGLE, "Generate single file"},
        {ID_MENU_GENERATE_LOT, "Generate LOT"},
        {ID_MENU_GENERATE_ALL, "Generate all files"},
    };
    // LoadLimits runs with this sensor selected; the reference limits it leaves are the values the
    // loop expects to find unchanged.
    g_sensorType = SENSOR_KRV31A;
    frame->LoadLimits();
    // Socket 42 is checked and 43 left clear, so a handler that resets or fills the population
    // selection shows up in either check.
    frame->GetSocketCheck(42)->SetValue(true);
    // The number of simulated board transfers so far; any board traffic caused by a menu item
    // would raise it.
    const size_t transfers = sim::Transfers().size();

    // Every item is chosen twice: first in a pass with the timer stopped, then in a pass with it
    // running continuously at 2500 ms.
    for (const bool running : {false, true}) {
        for (const auto& item : items) {
            SCOPED_TRACE(testing::Message() << item.label << (running ? ", timer running" : ", timer stopped"));
            ASSERT_NE(frame->GetMenuBar()->FindItem(item.id), nullptr);
            if (running)
                frame->Timer()->Start(2500, wxTIMER_CONTINUOUS);
            // A known status text, so that a handler writing to the status line breaks the check
            // below.
            frame->SetStatusText("before");

            wxCommandEvent choose(wxEVT_MENU, item.id);
            choose.SetEventObject(frame);
            frame->ProcessWindowEvent(choose);

            EXPECT_EQ(frame->Timer()->IsRunning(), running);
            if (running) {
                // The interval is compared too, so a handler that restarts the timer with a
                // different period also fails.
                EXPECT_EQ(frame->Timer()->GetInterval(), 2500);
            }
            EXPECT_EQ(g_limRefLow, 65000.0);
            EXPECT_EQ(g_limRefHigh, 108000.0);
            EXPECT_FALSE(frame->PopulationFrame()->IsShown());
            EXPECT_TRUE(frame->GetSocketCheck(42)->GetValue());
            EXPECT_FALSE(frame->GetSocketCheck(43)->GetValue());
            EXPECT_EQ(StatusText(), "before");
            EXPECT_TRUE(dialogs.texts.empty());
            EXPECT_EQ(sim::Transfers().size(), transfers);
            EXPECT_FALSE(frame->IsBeingDeleted());
            // Every choice ends with the timer stopped; the running pass starts it again before
            // the next choice.
            frame->Timer()->Stop();
        }
    }
}
