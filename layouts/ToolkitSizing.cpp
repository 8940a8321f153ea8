#include "layouts/ToolkitSizing.h"

#include "layouts/LayoutKit.h"

#include <wx/control.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace layout {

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
    const wxSize best = control->GetBestSize();
    control->SetMinSize(given);
    control->InvalidateBestSize();
    return best;
}

void FitControlsToContent(wxWindow* root)
{
    // Children first: a notebook or any other container measures its content
    // from the children's least sizes.
    for (wxWindow* child : root->GetChildren()) {
        if (!child->IsTopLevel())
            FitControlsToContent(child);
    }
    if (root->IsTopLevel() || !dynamic_cast<wxControl*>(root))
        return;

    auto* unsized = dynamic_cast<AwaitsFirstSize*>(root);
    const bool firstSize = unsized && unsized->TakeFirstSize();
    if (firstSize)
        root->InvalidateBestSize();

    // Under GTK an entry reports a best height that grows with the height it has
    // already been given; measured again, it would only grow taller each time.
    // Its width is what matters, and that comes from its value.
    const bool entry = dynamic_cast<wxTextCtrl*>(root) != nullptr;
    const wxSize given = root->GetMinSize();
    if (given.x > 0 || given.y > 0) {
        const wxSize need = ContentSize(root);
        wxSize least = given;
        if (given.x > 0 && need.x > given.x)
            least.x = need.x;
        if (given.y > 0 && need.y > given.y)
            least.y = need.y;
        if (least != given) {
            root->SetMinSize(least);
            // A page that no sizer has laid out yet still holds the control at
            // its first size, and GTK would be handed that when the window shows.
            wxSize size = root->GetSize();
            if (size.x < least.x || size.y < least.y) {
                size.IncTo(least);
                root->SetSize(size);
            }
        }
    }
    // A direction without a given size follows the best size; it only has to be
    // measured again, which invalidating the cache brings about.
    if (!entry)
        root->InvalidateBestSize();

    if (firstSize) {
        // What wx would have given it at creation, measured now that it is styled.
        wxSize size = root->GetSize();
        const wxSize least = root->GetEffectiveMinSize();
        if (size.x < least.x || size.y < least.y) {
            size.IncTo(least);
            root->SetSize(size);
        }
    }
}

void RefitShownPanel(wxWindow* panel, wxWindow* window)
{
    FitControlsToContent(panel);
    wxSizer* sizer = panel->GetSizer();
    if (!sizer)
        return;
    sizer->SetSizeHints(panel);
    sizer->Fit(window);
}

} // namespace layout
