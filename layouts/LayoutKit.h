// Small building blocks shared by the layout functions. Each helper creates one
// window as a child of `parent` and styles it; adding it to a sizer stays with the
// caller, so a page's code reads in creation order.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>
#include <wx/combobox.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/string.h>
#include <wx/window.h>

namespace layout {

// Sources are UTF-8 ("®", Spanish captions); converting through the C locale
// would lose those characters, so every text goes through here.
wxString Tr(const char* utf8);

// Point size, family and weight; normal style, no underline, no face name, default encoding.
wxFont MakeFont(int pointSize, wxFontFamily family, wxFontWeight weight);
inline wxFont Swiss(int size, wxFontWeight weight = wxFONTWEIGHT_BOLD)
{
    return MakeFont(size, wxFONTFAMILY_SWISS, weight);
}
inline wxFont Modern(int size, wxFontWeight weight = wxFONTWEIGHT_BOLD)
{
    return MakeFont(size, wxFONTFAMILY_MODERN, weight);
}

// wx asks a control for its best size while creating it, only to give it a first
// size before any layout has run, and a caption asks again when its font is set.
// Under GTK those answers are lost: the font and, on a notebook page, the move
// into the notebook restyle the control, and it has to be measured again. A
// control made through New() answers no such query until FitControlsToContent
// gives it its first size, measured once the layout has styled and placed it.
// It also keeps the size its layout gave it, from which its least size follows
// a new text (FollowContent), the texts it will show besides its present one
// (ReserveRoomFor), and the controls that share its given width.
class AwaitsFirstSize {
public:
    virtual ~AwaitsFirstSize() = default;
    // True the first time only; from then on the control measures itself.
    bool TakeFirstSize() { return !std::exchange(m_sized, true); }

    const wxSize& GivenSize() const { return m_given; }
    void KeepGivenSize(const wxSize& given) { m_given = given; }

    const std::vector<wxString>& ReservedTexts() const { return m_reserved; }
    void KeepReservedTexts(std::vector<wxString> texts) { m_reserved = std::move(texts); }

    // Itself among them; empty when it shares its width with no other control.
    // They are its siblings, so they live exactly as long as it does.
    const std::vector<wxWindow*>& WidthSharers() const { return m_sharers; }
    void KeepWidthSharers(std::vector<wxWindow*> sharers) { m_sharers = std::move(sharers); }

    bool Sized() const { return m_sized; }

private:
    bool m_sized = false;
    wxSize m_given = wxDefaultSize;
    std::vector<wxString> m_reserved;
    std::vector<wxWindow*> m_sharers;
};

template <class Control>
class SizedByLayout : public Control, public AwaitsFirstSize {
protected:
    wxSize DoGetBestSize() const override
    {
        return Sized() ? Control::DoGetBestSize() : wxSize(1, 1);
    }
};

// Creates a `Control` from the arguments its constructor takes.
template <class Control, class... Args>
Control* New(Args&&... args)
{
    // Two-step creation, so that the override is in place while wx creates it.
    auto* control = new SizedByLayout<Control>;
    control->Create(std::forward<Args>(args)...);
    control->KeepGivenSize(control->GetMinSize());
    return control;
}

// A group box (id -1, swiss bold caption of `fontSize` points) wrapped at once in
// its static-box sizer of orientation `orient`.
wxStaticBoxSizer* GroupBox(wxWindow* parent, const char* caption, int fontSize, int orient);

// A static text with style 0; `font` only when the caption has one of its own.
wxStaticText* Caption(wxWindow* parent, int id, const char* text, const wxSize& size = wxDefaultSize);
wxStaticText* Caption(wxWindow* parent, int id, const char* text, const wxFont& font,
                      const wxSize& size = wxDefaultSize);

// An editable drop-down combo box with an empty value, the translated choices and no selection.
wxComboBox* Combo(wxWindow* parent, int id, const wxSize& size, const char* const* choices,
                  size_t count);
template <size_t N>
wxComboBox* Combo(wxWindow* parent, int id, const wxSize& size, const char* const (&choices)[N])
{
    return Combo(parent, id, size, choices, N);
}

// A column of configuration check boxes as the chip pages show them: label, id base
// and an optional tool tip; the box of sensor s gets id base + s.
struct ConfigBit {
    int         idBase;
    const char* label;
    const char* toolTip = nullptr;
};
void AddConfigBits(wxWindow* parent, wxSizer* column, const ConfigBit* bits, size_t count,
                   int sensor);
template <size_t N>
void AddConfigBits(wxWindow* parent, wxSizer* column, const ConfigBit (&bits)[N], int sensor)
{
    AddConfigBits(parent, column, bits, N, sensor);
}

// A chip configuration page: the two sensors' groups side by side, each built by
// makeGroup(parent, sensor), installed as the layout-function flags say.
wxSizer* ChipConfigPage(wxWindow* parent, bool callFit, bool setSizer,
                        wxSizer* (*makeGroup)(wxWindow* parent, int sensor));

} // namespace layout
