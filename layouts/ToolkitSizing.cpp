#include "layouts/ToolkitSizing.h"

#include "layouts/LayoutKit.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <wx/control.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

namespace layout {

namespace {

// Once shown, GTK reports a one-line entry's best height taller than the one
// it had when it was made (39 rather than 27 px here), from nothing it shows;
// measured again, the entry would grow and its window with it.
bool IsEntry(wxWindow* control)
{
    if (auto* text = dynamic_cast<wxTextCtrl*>(control))
        return !text->IsMultiLine();
    return dynamic_cast<wxSpinCtrl*>(control) != nullptr;
}

void SetLeastSize(wxWindow* control, const wxSize& least)
{
    if (least == control->GetMinSize())
        return;
    control->SetMinSize(least);
    // A page that no sizer has laid out yet still holds the control at its
    // first size, and GTK would be handed that when the window shows.
    wxSize size = control->GetSize();
    if (size.x < least.x || size.y < least.y) {
        size.IncTo(least);
        control->SetSize(size);
    }
}

void MeasureControls(wxWindow* root)
{
    // Children first: a notebook or any other container measures its content
    // from the children's least sizes.
    for (wxWindow* child : root->GetChildren()) {
        if (!child->IsTopLevel())
            MeasureControls(child);
    }
    if (root->IsTopLevel() || !dynamic_cast<wxControl*>(root))
        return;

    auto* unsized = dynamic_cast<AwaitsFirstSize*>(root);
    const bool firstSize = unsized && unsized->TakeFirstSize();
    if (firstSize)
        root->InvalidateBestSize();

    const bool entry = IsEntry(root);
    const wxSize given = root->GetMinSize();
    if (given.x > 0 || given.y > 0) {
        const wxSize need = ContentSize(root);
        wxSize least = given;
        if (given.x > 0 && need.x > given.x)
            least.x = need.x;
        if (!entry && given.y > 0 && need.y > given.y)
            least.y = need.y;
        SetLeastSize(root, least);
    }
    // A direction without a given size follows the best size; it only has to be
    // measured again, which invalidating the cache brings about. Not for a text
    // control: its best height only grows with the height it was given.
    if (!dynamic_cast<wxTextCtrl*>(root))
        root->InvalidateBestSize();

    if (firstSize) {
        // What wx would have given it at creation, measured now that it is styled.
        wxSize size = root->GetSize();
        const wxSize least = root->GetEffectiveMinSize();
        if (size.x < least.x || size.y < least.y) {
            size.IncTo(least);
            root->SetSize(size);
        }
        if (entry)
            root->SetMinSize(wxSize(root->GetMinSize().x, root->GetSize().y));
    }
}

// Of the controls one group box holds, those given one width take the widest
// least width among them, so that its rows line up.
void ShareGivenWidths(const std::vector<wxWindow*>& members)
{
    std::map<int, std::vector<wxWindow*>> byGivenWidth;
    for (wxWindow* member : members) {
        auto* made = dynamic_cast<AwaitsFirstSize*>(member);
        if (made && made->GivenSize().x > 0)
            byGivenWidth[made->GivenSize().x].push_back(member);
    }
    for (const auto& [given, sharers] : byGivenWidth) {
        if (sharers.size() < 2)
            continue;
        int widest = 0;
        for (wxWindow* sharer : sharers)
            widest = std::max(widest, sharer->GetMinSize().x);
        for (wxWindow* sharer : sharers) {
            SetLeastSize(sharer, wxSize(widest, sharer->GetMinSize().y));
            dynamic_cast<AwaitsFirstSize*>(sharer)->KeepWidthSharers(sharers);
        }
    }
}

// The group boxes in `sizer`; a control belongs to the innermost box around it.
void ShareWidthsInGroups(wxSizer* sizer, std::vector<wxWindow*>* group)
{
    std::vector<wxWindow*> own;
    const bool box = dynamic_cast<wxStaticBoxSizer*>(sizer) != nullptr;
    if (box)
        group = &own;
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (item->GetSizer())
            ShareWidthsInGroups(item->GetSizer(), group);
        else if (item->GetWindow() && group)
            group->push_back(item->GetWindow());
    }
    if (box)
        ShareGivenWidths(own);
}

void ForEachSizedWindow(wxWindow* root, const std::function<void(wxWindow*, wxSizer*)>& visit)
{
    if (wxSizer* sizer = root->GetSizer())
        visit(root, sizer);
    for (wxWindow* child : root->GetChildren()) {
        if (!child->IsTopLevel())
            ForEachSizedWindow(child, visit);
    }
}

// The least size `control`'s own content asks for, by the rule of FollowContent.
wxSize OwnLeastSize(wxWindow* control, const wxSize& given)
{
    const wxSize least = control->GetMinSize();
    // The best size is the least size, or more where the content needs more;
    // the content itself is measured only when the least size may shrink.
    const wxSize best = control->GetBestSize();
    std::optional<wxSize> content;
    wxSize want = least;
    for (int wxSize::*axis : {&wxSize::x, &wxSize::y}) {
        if (given.*axis <= 0)
            continue;   // this direction follows the best size by itself
        if (best.*axis > least.*axis) {
            want.*axis = best.*axis;
        } else if (least.*axis > given.*axis) {
            // What an earlier text needed beyond the given size is given back.
            if (!content)
                content = ContentSize(control);
            want.*axis = std::max(given.*axis, (*content).*axis);
        }
    }
    return want;
}

void CollectBreakableRows(wxSizer* sizer, std::vector<BreakableRow*>& rows)
{
    if (auto* row = dynamic_cast<BreakableRow*>(sizer))
        rows.push_back(row);
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (item->GetSizer())
            CollectBreakableRows(item->GetSizer(), rows);
    }
}

// The rows that may break do so where the layout is wider than `width` on one
// line: each by as much as the layout is too wide.
void BreakRowsToFit(wxSizer* sizer, int width)
{
    std::vector<BreakableRow*> rows;
    CollectBreakableRows(sizer, rows);
    if (rows.empty())
        return;
    for (BreakableRow* row : rows)
        row->SetRoom(0);
    const int excess = sizer->GetMinSize().x - width;
    if (excess <= 0)
        return;
    for (BreakableRow* row : rows)
        row->SetRoom(row->CalcMin().x - excess);
}

// The client size that the screen holds from where `window` stands.
wxSize ScreenRoom(wxWindow* window)
{
    const int display = wxDisplay::GetFromWindow(window);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    // Measured from the window's place, which may lie inside the area.
    const wxPoint from(std::clamp(window->GetPosition().x, area.x, area.GetRight()),
                       std::clamp(window->GetPosition().y, area.y, area.GetBottom()));
    return window->WindowToClientSize(wxSize(area.GetRight() + 1 - from.x, area.GetBottom() + 1 - from.y));
}

// The client size that shows `layout` in `panel` whole, or as much of it as
// `room` holds, with room for the scroll bars of what is cut.
wxSize ClientSizeFor(wxWindow* panel, const wxSize& layout, const wxSize& room)
{
    const wxSize bars(std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, panel), 0),
                      std::max(wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, panel), 0));
    bool cutX = layout.x > room.x;
    bool cutY = layout.y > room.y;
    // The bar across one direction can cut the other one too.
    if (cutX && !cutY)
        cutY = layout.y + bars.y > room.y;
    if (cutY && !cutX)
        cutX = layout.x + bars.x > room.x;
    wxSize client(layout.x + (cutY ? bars.x : 0), layout.y + (cutX ? bars.y : 0));
    client.DecTo(room);
    return client;
}

} // namespace

wxSize ContentSize(wxWindow* control)
{
    if (auto* text = dynamic_cast<wxTextCtrl*>(control)) {
        // A multi-line text scrolls, and an entry's own best width is a fixed
        // guess rather than a need; what must show whole is the value.
        if (text->IsMultiLine())
            return wxSize(0, 0);
        return text->GetSizeFromTextSize(text->GetTextExtent(text->GetValue()).x);
    }
    // The best size counts the least size in; measure without it.
    const wxSize given = control->GetMinSize();
    control->SetMinSize(wxDefaultSize);
    control->InvalidateBestSize();
    wxSize best = control->GetBestSize();
    control->SetMinSize(given);
    control->InvalidateBestSize();

    auto* made = dynamic_cast<AwaitsFirstSize*>(control);
    auto* labelled = dynamic_cast<wxControl*>(control);
    if (made && labelled && !made->ReservedTexts().empty()) {
        // Its texts differ in their width only.
        const int around = best.x - labelled->GetTextExtent(labelled->GetLabelText()).x;
        for (const wxString& text : made->ReservedTexts())
            best.x = std::max(best.x, around + labelled->GetTextExtent(text).x);
    }
    return best;
}

void FitControlsToContent(wxWindow* root)
{
    MeasureControls(root);
    ForEachSizedWindow(root, [](wxWindow*, wxSizer* sizer) { ShareWidthsInGroups(sizer, nullptr); });
}

void FollowContent(wxWindow* control)
{
    auto* made = dynamic_cast<AwaitsFirstSize*>(control);
    if (!made)
        return;
    wxSize want = OwnLeastSize(control, made->GivenSize());
    const std::vector<wxWindow*>& sharers = made->WidthSharers();
    if (!sharers.empty() && want.x != control->GetMinSize().x) {
        for (wxWindow* other : sharers) {
            if (other != control)
                want.x = std::max(want.x, OwnLeastSize(other, dynamic_cast<AwaitsFirstSize*>(other)->GivenSize()).x);
        }
        for (wxWindow* other : sharers) {
            if (other != control && other->GetMinSize().x != want.x) {
                other->SetMinSize(wxSize(want.x, other->GetMinSize().y));
                other->InvalidateBestSize();
            }
        }
    }
    if (want != control->GetMinSize()) {
        control->SetMinSize(want);
        control->InvalidateBestSize();
    }
}

void MakeRoomInside(wxWindow* container)
{
    auto* made = dynamic_cast<AwaitsFirstSize*>(container);
    if (!made)
        return;
    const wxSize given = made->GivenSize();
    const wxSize best = container->GetBestSize();
    wxSize least = container->GetMinSize();
    if (given.x > 0)
        least.x = std::max(least.x, best.x);
    if (given.y > 0)
        least.y = std::max(least.y, best.y);
    if (least != container->GetMinSize())
        container->SetMinSize(least);
}

void ReserveRoomFor(wxControl* control, std::vector<wxString> texts)
{
    auto* made = dynamic_cast<AwaitsFirstSize*>(control);
    wxCHECK_RET(made, "only a control made by layout::New keeps the texts it will show");
    made->KeepReservedTexts(std::move(texts));
    // Unsized, it is measured with the texts when its layout gives it its first size.
    if (made->Sized())
        FollowContent(control);
}

wxSize BreakableRow::CalcMin()
{
    const wxSize oneLine = wxBoxSizer::CalcMin();
    m_lines.clear();
    std::vector<wxSizerItem*> items;
    for (wxSizerItem* item : GetChildren()) {
        if (item->IsShown())
            items.push_back(item);
    }
    constexpr size_t kMostItems = 16;   // every way of breaking them is tried
    if (m_room <= 0 || oneLine.x <= m_room || items.size() < 2 || items.size() > kMostItems)
        return oneLine;

    // The fewest lines that fit the room, of those the narrowest; where none
    // fits, the narrowest of all.
    std::optional<std::tuple<bool, size_t, int>> bestKey;
    for (unsigned breaks = 1; breaks < (1u << (items.size() - 1)); ++breaks) {
        std::vector<Line> lines(1);
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0 && (breaks & (1u << (i - 1))))
                lines.emplace_back();
            lines.back().items.push_back(items[i]);
        }
        bool empty = false;
        int widest = 0;
        for (Line& line : lines) {
            while (!line.items.empty() && line.items.front()->IsSpacer())
                line.items.erase(line.items.begin());
            while (!line.items.empty() && line.items.back()->IsSpacer())
                line.items.pop_back();
            empty = empty || line.items.empty();
            for (wxSizerItem* item : line.items) {
                const wxSize size = item->GetMinSizeWithBorder();
                line.size.x += size.x;
                line.size.y = std::max(line.size.y, size.y);
            }
            widest = std::max(widest, line.size.x);
        }
        if (empty)
            continue;
        const bool fits = widest <= m_room;
        const auto key = fits ? std::make_tuple(false, lines.size(), widest)
                              : std::make_tuple(true, static_cast<size_t>(widest), static_cast<int>(lines.size()));
        if (!bestKey || key < *bestKey) {
            bestKey = key;
            m_lines = std::move(lines);
        }
    }
    if (m_lines.empty())
        return oneLine;
    wxSize size;
    for (const Line& line : m_lines) {
        size.x = std::max(size.x, line.size.x);
        size.y += line.size.y;
    }
    return size;
}

void BreakableRow::RepositionChildren(const wxSize& minSize)
{
    if (m_lines.empty()) {
        wxBoxSizer::RepositionChildren(minSize);
        return;
    }
    int y = m_position.y;
    for (const Line& line : m_lines) {
        int x = m_position.x + (m_size.x - line.size.x) / 2;
        for (wxSizerItem* item : line.items) {
            const wxSize size = item->GetMinSizeWithBorder();
            int top = y;
            if (item->GetFlag() & wxALIGN_CENTER_VERTICAL)
                top += (line.size.y - size.y) / 2;
            else if (item->GetFlag() & wxALIGN_BOTTOM)
                top += line.size.y - size.y;
            item->SetDimension(wxPoint(x, top), size);
            x += size.x;
        }
        y += line.size.y;
    }
}

void HoldLayout(wxWindow* window, wxSizer* sizer)
{
    if (!dynamic_cast<wxScrollHelperBase*>(window)) {
        sizer->SetSizeHints(window);
        return;
    }
    // A least size would hold the window at its layout's size whatever room
    // its parent has, and a window as large as what it shows never scrolls.
    window->SetMinSize(wxDefaultSize);
    sizer->FitInside(window);
#ifdef __WXGTK3__
    // GTK's overlay scroll bars show only while the pointer moves over the
    // window: a layout cut by the screen would look whole. Real bars show
    // that there is more, and take their own room instead of covering it.
    if (GTK_IS_SCROLLED_WINDOW(window->m_widget))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(window->m_widget), FALSE);
#endif
}

void FitWindowToPanel(wxWindow* window, wxWindow* panel)
{
    wxSizer* sizer = panel->GetSizer();
    if (!sizer)
        return;
    const wxSize room = ScreenRoom(window);
    BreakRowsToFit(sizer, room.x);
    if (dynamic_cast<wxScrollHelperBase*>(panel))
        sizer->FitInside(panel);
    window->SetClientSize(ClientSizeFor(panel, sizer->GetMinSize(), room));
    // The panel follows at once, also when the window kept its size.
    window->Layout();
}

void GrowWindowToPanel(wxWindow* window, wxWindow* panel)
{
    wxSizer* sizer = panel->GetSizer();
    if (!sizer)
        return;
    const wxSize now = window->GetClientSize();
    wxSize client = ClientSizeFor(panel, sizer->GetMinSize(), ScreenRoom(window));
    client.IncTo(now);
    if (client != now)
        window->SetClientSize(client);
}

void RefitShownPanel(wxWindow* panel, wxWindow* window)
{
    FitControlsToContent(panel);
    wxSizer* sizer = panel->GetSizer();
    if (!sizer)
        return;
    HoldLayout(panel, sizer);
    FitWindowToPanel(window, panel);
}

} // namespace layout
