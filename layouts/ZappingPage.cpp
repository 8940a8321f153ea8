/*
 * Builds two layouts on `parent`. CreateZappingPage makes one horizontal row: on the left is the
 * ZAP control group, which holds a manual-selection checkbox, a serial-number spin in its own
 * group, a caption and text entry for each record field, then the propose and program buttons; on
 * the right is a multiline log. CreateLockWaitContent makes a message naming the serial-number
 * file, above a Cancel button. Both pass their top sizer, with the caller's callFit and setSizer
 * flags, to InstallLayout and return what it returns. Each size given to layout::New is a least
 * size that the toolkit may exceed.
 */
#include "layouts/Ids.h"
#include "layouts/LayoutKit.h"
#include "layouts/Layouts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace layout;

namespace {

// Only the widths are set here; a height of -1 leaves each control's height to the toolkit.
const wxSize kSerialSpinSize(100, -1);
const wxSize kRecordTextSize(80, -1);
const wxSize kProposeButtonSize(150, -1);
const wxSize kProgramButtonSize(100, -1);
const wxSize kZapLogSize(500, 500);

// The spin range is wider than the 24 bits its group names; nothing reads it for zapping.
constexpr int kSerialSpinMin = 0;
constexpr int kSerialSpinMax = 1000000;
constexpr int kSerialSpinInitial = 0;

// One labelled entry in the record column. The caption is shown as written, the initial text goes
// through Tr, and the id belongs to the entry.
struct RecordField {
    const char* caption;
    int         id;
    const char* initial;
};

// What zapping writes into each line of the serial-number file besides the number.
const RecordField kRecordFields[] = {
    {"Customer", ID_CUSTOMER_TEXT, "QVR"},
    {"Operator", ID_OPERATOR_TEXT, "Qzd"},
    {"Comment",  ID_COMMENT_TEXT,  "No comment"},
};

} // namespace

wxSizer* CreateZappingPage(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);

    wxStaticBoxSizer* zapBox = GroupBox(parent, "ZAP control", 12, wxVERTICAL);
    zapBox->Add(layout::New<wxCheckBox>(parent, ID_MANUAL_SELECTION, Tr("Manual selection")), 0, wxALL, 5);

    auto* controlsRow = new wxBoxSizer(wxHORIZONTAL);
    auto* controlsColumn = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* serialBox = GroupBox(parent, "SN (23:0)", 10, wxVERTICAL);
    serialBox->Add(layout::New<wxSpinCtrl>(parent, ID_MANUAL_SN_SPIN, "0", wxDefaultPosition, kSerialSpinSize, 0,
                                  kSerialSpinMin, kSerialSpinMax, kSerialSpinInitial),
                   0, wxALL, 5);
    controlsColumn->Add(serialBox, 0, wxEXPAND, 5);

    // Each field gets its own caption-and-entry row, in table order, below the serial-number
    // group. Adding a table entry therefore adds a row here with no other change.
    for (const RecordField& field : kRecordFields) {
        auto* fieldRow = new wxBoxSizer(wxHORIZONTAL);
        // The caption is centred vertically so it lines up with the middle of the entry beside it,
        // which may be taller.
        fieldRow->Add(Caption(parent, ID_CAPTION, field.caption, Swiss(10)), 0,
                      wxALIGN_CENTER_VERTICAL | wxALL, 5);
        fieldRow->Add(layout::New<wxTextCtrl>(parent, field.id, Tr(field.initial), wxDefaultPosition, kRecordTextSize, 0),
                      0, wxALL, 5);
        controlsColumn->Add(fieldRow, 0, wxALL, 5);
    }

    auto* propose = layout::New<wxButton>(parent, ID_PROPOSE_SN, Tr("Propose SN numbers "), wxDefaultPosition,
                                 kProposeButtonSize);
    propose->SetFont(Swiss(10));
    controlsColumn->Add(propose, 0, wxALL, 5);

    // The program button is created disabled.
    auto* program = layout::New<wxButton>(parent, ID_PROGRAM_ZAP, Tr("Program ZAP"), wxDefaultPosition,
                                 kProgramButtonSize);
    program->SetFont(Swiss(10));
    program->Enable(false);
    controlsColumn->Add(program, 0, wxALL, 5);

    controlsRow->Add(controlsColumn, 0, wxALL, 5);
    zapBox->Add(controlsRow, 0, wxEXPAND, 5);
    top->Add(zapBox, 0, wxALIGN_CENTER | wxALL, 5);

    auto* logColumn = new wxBoxSizer(wxVERTICAL);
    // The log has a least size of 500 by 500. It is added with proportion 0, so it keeps that size
    // rather than stretching with the window.
    auto* zapLog = layout::New<wxTextCtrl>(parent, ID_ZAP_LOG_TEXT, wxEmptyString, wxDefaultPosition, kZapLogSize,
                                  wxTE_MULTILINE);
    zapLog->SetFont(Swiss(10, wxFONTWEIGHT_NORMAL));
    logColumn->Add(zapLog, 0, wxALL, 5);
    top->Add(logColumn, 0, wxALL, 5);

    return InstallLayout(parent, top, callFit, setSizer);
}

wxSizer* CreateLockWaitContent(wxWindow* parent, const wxString& file, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The message has three lines: a translated sentence, the file path untranslated on its own
    // line, and the translated note about waiting.
    auto* message = layout::New<wxStaticText>(parent, ID_CAPTION,
                                              Tr("Another station is adding its records to the serial-number file")
                                                  + "\n" + file + "\n" + Tr("Waiting for it, 10 s at most."));
    top->Add(message, 0, wxALL, 10);
    // The button carries the stock wxID_CANCEL id and sits at the right edge under the message.
    top->Add(layout::New<wxButton>(parent, wxID_CANCEL, Tr("Cancel")), 0, wxALIGN_RIGHT | wxALL, 10);
    return InstallLayout(parent, top, callFit, setSizer);
}
