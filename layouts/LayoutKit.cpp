#include "layouts/LayoutKit.h"

#include "common/SensorRecord.h"
#include "layouts/Layouts.h"
#include "layouts/ToolkitSizing.h"

#include <wx/arrstr.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/intl.h>

namespace {

// A page built for a notebook before the notebook holds it. GTK styles its
// controls only once they sit in the notebook, so what they measure before is
// provisional.
bool IsPageOnItsWay(wxWindow* parent)
{
    auto* book = dynamic_cast<wxBookCtrlBase*>(parent->GetParent());
    return book && book->FindPage(parent) == wxNOT_FOUND;
}

} // namespace

wxSizer* InstallLayout(wxWindow* parent, wxSizer* top, bool callFit, bool setSizer)
{
    // Every layout function ends here, so the toolkit's least sizes reach every
    // control of every page and window, before any sizer measures them. A page
    // on its way into a notebook is measured once it is in place, by the layout
    // that adds it, which measures everything below it.
    if (!IsPageOnItsWay(parent))
        layout::FitControlsToContent(parent);
    if (setSizer) {
        parent->SetSizer(top);
        if (callFit)
            layout::HoldLayout(parent, top);
    }
    return top;
}

namespace layout {

wxString Tr(const char* utf8)
{
    return wxGetTranslation(wxString::FromUTF8(utf8));
}

wxFont MakeFont(int pointSize, wxFontFamily family, wxFontWeight weight)
{
    return wxFont(pointSize, family, wxFONTSTYLE_NORMAL, weight, false, wxEmptyString,
                  wxFONTENCODING_DEFAULT);
}

wxStaticBoxSizer* GroupBox(wxWindow* parent, const char* caption, int fontSize, int orient)
{
    auto* box = layout::New<wxStaticBox>(parent, wxID_ANY, Tr(caption), wxDefaultPosition, wxDefaultSize, 0);
    box->SetFont(Swiss(fontSize));
    return new wxStaticBoxSizer(box, orient);
}

wxStaticText* Caption(wxWindow* parent, int id, const char* text, const wxSize& size)
{
    return layout::New<wxStaticText>(parent, id, Tr(text), wxDefaultPosition, size, 0);
}

wxStaticText* Caption(wxWindow* parent, int id, const char* text, const wxFont& font,
                      const wxSize& size)
{
    auto* caption = Caption(parent, id, text, size);
    caption->SetFont(font);
    return caption;
}

wxComboBox* Combo(wxWindow* parent, int id, const wxSize& size, const char* const* choices,
                  size_t count)
{
    wxArrayString items;
    for (size_t i = 0; i < count; ++i)
        items.Add(Tr(choices[i]));
    return layout::New<wxComboBox>(parent, id, wxEmptyString, wxDefaultPosition, size, items, wxCB_DROPDOWN);
}

void AddConfigBits(wxWindow* parent, wxSizer* column, const ConfigBit* bits, size_t count,
                   int sensor)
{
    for (size_t i = 0; i < count; ++i) {
        auto* box = layout::New<wxCheckBox>(parent, bits[i].idBase + sensor, Tr(bits[i].label));
        if (bits[i].toolTip)
            box->SetToolTip(Tr(bits[i].toolTip));
        column->Add(box, 0, wxRIGHT | wxTOP | wxBOTTOM, 5);
    }
}

wxSizer* ChipConfigPage(wxWindow* parent, bool callFit, bool setSizer,
                        wxSizer* (*makeGroup)(wxWindow* parent, int sensor))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* sensorsRow = new wxBoxSizer(wxHORIZONTAL);
    for (int s = 0; s < kSensorCount; ++s)
        sensorsRow->Add(makeGroup(parent, s), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(sensorsRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    return InstallLayout(parent, top, callFit, setSizer);
}

} // namespace layout
