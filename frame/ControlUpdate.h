// Putting a text, colour or value on a control only where it differs from what
// the control shows. Every tick refreshes dozens of controls and most of them
// keep what they show; handing the toolkit the same text again still makes it
// measure the control, lay out its window and redraw it.
#pragma once

#include <wx/colour.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/window.h>

#include "frame/LocalRelayout.h"
#include "layouts/ToolkitSizing.h"

// A text that needs another size than the one before has its window laid out
// again; most new texts need the same (a readout's digits, a status that stays
// within its label's width), and those leave the layout alone.
inline void ShowLabel(wxWindow* control, const wxString& text)
{
    if (control->GetLabel() == text)
        return;
    const wxSize least = control->GetEffectiveMinSize();
    control->SetLabel(text);
    layout::FollowContent(control);
    if (control->GetEffectiveMinSize() != least)
        RelayoutAround(control);
}

// With `repaint` the control is redrawn at once in the new colour.
inline void ShowForeground(wxWindow* control, const wxColour& colour, bool repaint)
{
    if (control->GetForegroundColour() == colour)
        return;
    control->SetForegroundColour(colour);
    if (repaint)
        control->Refresh();
}

inline void ShowBackground(wxWindow* control, const wxColour& colour)
{
    if (control->GetBackgroundColour() == colour)
        return;
    control->SetBackgroundColour(colour);
    control->Refresh();
}

inline void ShowGauge(wxGauge* gauge, int range, int value)
{
    if (gauge->GetRange() != range)
        gauge->SetRange(range);
    if (gauge->GetValue() != value)
        gauge->SetValue(value);
}

inline void ShowChoiceText(wxComboBox* combo, unsigned int item, const wxString& text)
{
    if (combo->GetString(item) != text)
        combo->SetString(item, text);
}

inline void ShowSelection(wxComboBox* combo, int item)
{
    if (combo->GetSelection() != item)
        combo->SetSelection(item);
}
