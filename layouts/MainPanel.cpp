/*
 * Builds the main window's content as one column of three parts. At the top is a header row with
 * logo, title, version, a large start button and a status column. Below it is a notebook whose
 * tabs are filled by the page builders listed in kPages. At the bottom is a row of status labels
 * that may break onto several lines. CreateMainPanel stacks the three parts and hands the result
 * to InstallLayout with the caller's flags. Controls get fixed IDs from Ids.h, and button, tooltip
 * and tab texts pass through Tr.
 */
#include "layouts/Ids.h"
#include "layouts/LayoutKit.h"
#include "layouts/Layouts.h"
#include "layouts/ToolkitSizing.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbmp.h>

using namespace layout;

namespace {

// One notebook tab: the title, which is translated only when the tab is added, and the builder
// that fills the tab's panel. The builder has the same signature as the page builders in
// Layouts.h.
struct PageEntry {
    const char* title;
    wxSizer* (*build)(wxWindow* parent, bool callFit, bool setSizer);
};

// Tabs appear in this order. A new page needs only an entry here whose builder accepts the tab's
// panel as parent.
const PageEntry kPages[] = {
    {"Dashboard",              CreateDashboardPage},
    {"KRV-21A configurations", CreateKRV21AConfigPage},
    {"KRV-31A configurations", CreateKRV31AConfigPage},
    {"QLM",                    CreateQLMConfigPage},
    {"ZAPPING",                CreateZappingPage},
    {"Thermal compensation",   CreateCompensationPage},
    {"PX4410",                 CreatePX4410Page},
};

const wxSize kStartReadingSize(200, 35);
// A -1 leaves that dimension to the control's best size, so only the other one is fixed.
const wxSize kReconnectSize(-1, 30);
const wxSize kDisplayComboSize(100, -1);
const wxSize kNotebookSize(800, 490);
const wxSize kStatusLabelSize(200, -1);
const wxSize kReferenceStatusLabelSize(500, -1);
constexpr int kStatusSpacer = 20;

// The display combo is created with this one entry.
const char* const kDisplayChoices[] = {"ComboItem"};

wxSizer* MakeHeaderRow(wxWindow* parent)
{
    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);

    auto* logoColumn = new wxBoxSizer(wxVERTICAL);
    auto* logo = new wxStaticBitmap(parent, ID_LOGO, GetLogoBitmap(0));
    logoColumn->Add(logo, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    titleRow->Add(Caption(parent, ID_CAPTION, "KORVA", Swiss(14)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    // The mark is a separate caption aligned to the row's top, so it sits raised beside the larger
    // title.
    titleRow->Add(Caption(parent, ID_CAPTION, "®"), 0, wxALIGN_TOP | wxRIGHT, 5);
    logoColumn->Add(titleRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    logoColumn->Add(Caption(parent, ID_VERSION_LABEL, "Version 0.2 Nov 2016", Swiss(10)), 0,
                    wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    headerRow->Add(logoColumn, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // With proportion 1 in this horizontal row, the button takes whatever width the logo and
    // status columns leave. wxEXPAND stretches it to the row's height.
    auto* startReading = layout::New<wxButton>(parent, ID_START_READING, Tr("START READING"),
                                      wxDefaultPosition, kStartReadingSize);
    startReading->SetFont(Swiss(16));
    startReading->SetToolTip(Tr("Starts automatic sensor reading"));
    headerRow->Add(startReading, 1, wxEXPAND | wxTOP, 5);

    auto* statusColumn = new wxBoxSizer(wxVERTICAL);
    statusColumn->Add(Caption(parent, ID_SENSOR_TYPE_LABEL, "Sensor unknown", Swiss(11)), 0,
                      wxEXPAND | wxALL, 5);
    statusColumn->Add(Caption(parent, ID_BOARD_STATUS_LABEL, "Board disconnected", Swiss(10)), 0,
                      wxEXPAND | wxALL, 5);
    auto* reconnect = layout::New<wxButton>(parent, ID_RECONNECT, Tr("Reconnect"), wxDefaultPosition,
                                   kReconnectSize);
    reconnect->SetFont(Swiss(9));
    reconnect->SetToolTip(Tr("Reset the USB connection"));
    statusColumn->Add(reconnect, 0, wxEXPAND | wxALL, 5);
    auto* displayRow = new wxBoxSizer(wxHORIZONTAL);
    displayRow->Add(Caption(parent, ID_CAPTION, "Display", Swiss(10)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    displayRow->Add(Combo(parent, ID_DISPLAY_COMBO, kDisplayComboSize, kDisplayChoices), 0,
                    wxALIGN_CENTER_VERTICAL | wxALL, 5);
    statusColumn->Add(displayRow, 0, wxALL, 5);
    // wxALIGN_BOTTOM keeps the status column's last row level with the bottom of the row.
    headerRow->Add(statusColumn, 0, wxALIGN_BOTTOM | wxALL, 5);

    return headerRow;
}

wxNotebook* MakeNotebook(wxWindow* parent)
{
    auto* notebook = layout::New<wxNotebook>(parent, ID_NOTEBOOK, wxDefaultPosition, kNotebookSize, 0);
    for (const PageEntry& page : kPages) {
        // Each tab gets its own panel as parent, so the builder's controls and sizer belong to
        // that page and not to the main panel.
        auto* panel = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
        // callFit false and setSizer true: the panel owns the page sizer, and the returned pointer
        // can be dropped. The panel's size comes from the notebook, not from size hints.
        page.build(panel, false, true);
        notebook->AddPage(panel, Tr(page.title), false, -1);
    }
    return notebook;
}

wxSizer* MakeStatusRow(wxWindow* parent)
{
    struct StatusLabel {
        int id;
        const char* text;
        wxSize size;
    };
    // Each label has its own given width. The reference label is wider because its text is the
    // longest.
    const StatusLabel labels[] = {
        {ID_SERIAL_STATUS_LABEL,    "Serial numbers not read yet",   kStatusLabelSize},
        {ID_REFERENCE_STATUS_LABEL, "Reference values not read yet", kReferenceStatusLabelSize},
        {ID_COUNTER_STATUS_LABEL,   "Counters inside limits",        kStatusLabelSize},
        {ID_SPI_STATUS_LABEL,       "SPI communication OK",          kStatusLabelSize},
    };

    // BreakableRow keeps the labels on one line until a room narrower than that line is set. It
    // then splits them onto the fewest lines that fit and centres each line.
    auto* statusRow = new BreakableRow;
    for (size_t i = 0; i < WXSIZEOF(labels); ++i) {
        // Spacers go only between labels. If a break leaves a spacer at a line's start or end, the
        // row drops it. For example, four labels and three spacers make seven items, so 2^6 = 64
        // ways of breaking are tried.
        if (i > 0)
            statusRow->Add(kStatusSpacer, kStatusSpacer, 0);
        statusRow->Add(Caption(parent, labels[i].id, labels[i].text, Swiss(10), labels[i].size), 0,
                       wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }
    return statusRow;
}

} // namespace

wxSizer* CreateMainPanel(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* mainColumn = new wxBoxSizer(wxVERTICAL);

    mainColumn->Add(MakeHeaderRow(parent), 0, wxEXPAND, 0);
    // Proportion 0 in a vertical column: wxEXPAND widens the notebook to the column, while its
    // height stays its least height.
    mainColumn->Add(MakeNotebook(parent), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    mainColumn->Add(MakeStatusRow(parent), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    top->Add(mainColumn, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    // The whole layout reaches the window only here, so callFit sees all three parts.
    return InstallLayout(parent, top, callFit, setSizer);
}
