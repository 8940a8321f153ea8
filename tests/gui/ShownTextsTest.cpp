// Texts with an "&" as GTK shows them. The toolkit takes an "&" in a menu,
// button, check box or caption text for a mnemonic: it underlines the next
// letter and drops the "&". Texts whose "&" marks a mnemonic show without it;
// a text whose "&" is a character of its own shows it.
#include "tests/support/GuiTest.h"

#include <gtk/gtk.h>
#include <map>
#include <string>
#include <vector>
#include <wx/menu.h>

#include "platform/d2xx/SimBoard.h"

namespace {

// Every text of the program that holds an "&", by where it is: the window, then
// the item id, "menu N" for the N-th title of the window's menu bar, or "id N"
// for a control. The shown text is what the technician reads.
const std::map<std::string, std::string> kShown = {
    {"main/menu 0", "File"},
    {"main/10056", "Exit"},
    {"plot 1/menu 0", "File"},
    {"plot 1/menu 1", "View"},
    {"plot 1/menu 2", "Show"},
    {"plot 1/112", "Print Preview..."},
    {"plot 1/110", "Print..."},
    {"plot 1/109", "About..."},
    {"plot 1/108", "Exit"},
    {"plot 1/2000", "Fit bounding box"},
    {"plot 1/128", "Avg.Sensor 1 & Sensor 2"},
    {"plot 2/menu 0", "File"},
    {"plot 2/menu 1", "View"},
    {"plot 2/menu 2", "Show"},
    {"plot 2/113", "Print Preview..."},
    {"plot 2/111", "Print..."},
    {"plot 2/109", "About..."},
    {"plot 2/108", "Exit"},
    {"plot 2/2000", "Fit bounding box"},
};

// The text of the first label GTK draws in `widget` or below it.
std::string LabelText(GtkWidget* widget)
{
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_text(GTK_LABEL(widget));
    std::string text;
    if (GTK_IS_CONTAINER(widget)) {
        std::vector<GtkWidget*> children;
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer list) { static_cast<std::vector<GtkWidget*>*>(list)->push_back(child); },
            &children);
        for (GtkWidget* child : children) {
            text = LabelText(child);
            if (!text.empty())
                break;
        }
    }
    return text;
}

struct ShownText {
    std::string place;
    std::string written;   // as handed to the toolkit
    std::string shown;
};

void CollectMenu(const std::string& window, wxMenu* menu, std::vector<ShownText>& texts)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        texts.push_back({window + "/" + std::to_string(item->GetId()), item->GetItemLabel().utf8_string(),
                         LabelText(item->GetMenuItem())});
        if (item->IsSubMenu())
            CollectMenu(window, item->GetSubMenu(), texts);
    }
}

void CollectControls(const std::string& window, wxWindow* root, std::vector<ShownText>& texts)
{
    for (wxWindow* child : root->GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (auto* control = dynamic_cast<wxControl*>(child))
            texts.push_back({window + "/id " + std::to_string(control->GetId()), control->GetLabel().utf8_string(),
                             LabelText(control->GetHandle())});
        CollectControls(window, child, texts);
    }
}

// The menus and controls of the main window and of every window it owns.
std::vector<ShownText> EveryText(cMainFrame* frame)
{
    std::vector<std::pair<std::string, wxFrame*>> windows = {
        {"main", frame}, {"plot 1", frame->PlotFrame1()}, {"plot 2", frame->PlotFrame2()}};
    for (wxWindow* child : frame->GetChildren()) {
        auto* owned = dynamic_cast<wxFrame*>(child);
        if (owned && owned != frame->PlotFrame1() && owned != frame->PlotFrame2())
            windows.emplace_back(owned->GetTitle().utf8_string(), owned);
    }
    std::vector<ShownText> texts;
    for (const auto& [name, window] : windows) {
        if (wxMenuBar* bar = window->GetMenuBar()) {
            for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
                wxMenu* menu = bar->GetMenu(m);
                texts.push_back({name + "/menu " + std::to_string(m), bar->GetMenuLabel(m).utf8_string(),
                                 LabelText(menu->m_owner)});
                CollectMenu(name, menu, texts);
            }
        }
        CollectControls(name, window, texts);
    }
    return texts;
}

class ShownTextsTest : public FrameTest, public ::testing::WithParamInterface<sim::ChipKind> {
protected:
    ShownTextsTest() { autoMake = false; }
};

TEST_P(ShownTextsTest, EveryTextWithAnAmpersandShowsAsWritten)
{
    sim::SetChipKind(GetParam());
    MakeFrame();
    std::map<std::string, bool> seen;
    for (const ShownText& text : EveryText(frame)) {
        if (text.written.find('&') == std::string::npos)
            continue;
        SCOPED_TRACE(text.place + " '" + text.written + "'");
        const auto expected = kShown.find(text.place);
        if (expected == kShown.end()) {
            ADD_FAILURE() << "a text with an \"&\" that this test does not know; it shows '" << text.shown << "'";
            continue;
        }
        seen[text.place] = true;
        EXPECT_EQ(text.shown, expected->second);
    }
    for (const auto& [place, shown] : kShown)
        EXPECT_TRUE(seen[place]) << place << " '" << shown << "' was not found with an \"&\"";
}

std::string KindName(const ::testing::TestParamInfo<sim::ChipKind>& info)
{
    return info.param == sim::ChipKind::KRV31A ? "Krv31a" : "Krv21a";
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ShownTextsTest,
                         ::testing::Values(sim::ChipKind::KRV21A, sim::ChipKind::KRV31A), KindName);

} // namespace
