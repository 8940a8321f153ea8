// Population selection window: one check box per socket of a distribution
// board (4 trays of 5 carriers with 5 sockets each).
#include "frame/MainFrame.h"

#include <wx/statline.h>

#include "layouts/LayoutKit.h"
#include "layouts/Layouts.h"

using namespace layout;

namespace {

constexpr int kTrays = 4;
constexpr int kCarriers = 5;
constexpr int kBorder = 5;
const wxSize kCarrierLineSize(20, -1);

// Sockets as a carrier shows them: three columns, top to bottom. The boxes are
// created in this order, which is also their tab order.
const int kSocketColumns[][2] = {{1, 0}, {2, 3}, {4, -1}};
const char* const kSocketLabels[] = {"S 0", "S 1", "S 2", "S 3", "S 4"};

} // namespace

void cMainFrame::BuildPopulationPanel()
{
    wxWindow* parent = m_populationFrame;
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* boardRow = new wxBoxSizer(wxHORIZONTAL);
    wxStaticBoxSizer* usbBox = GroupBox(parent, "USB Board", 12, wxVERTICAL);
    usbBox->Add(Caption(parent, ID_CAPTION, "Distribution board"), 0, wxALIGN_CENTER | wxALL, kBorder);
    boardRow->Add(usbBox, 0, wxEXPAND | wxALL, kBorder);

    auto* traysColumn = new wxBoxSizer(wxVERTICAL);
    for (int t = 0; t < kTrays; ++t) {
        auto* trayRow = new wxBoxSizer(wxHORIZONTAL);
        for (int c = 0; c < kCarriers; ++c) {
            trayRow->Add(layout::New<wxStaticLine>(parent, ID_POPULATION_LINE, wxDefaultPosition, kCarrierLineSize,
                                          wxLI_HORIZONTAL),
                         0, wxALIGN_CENTER | wxTOP | wxBOTTOM, kBorder);

            // Carrier titles are board coordinates, not words: no translation.
            auto* carrierBox = layout::New<wxStaticBox>(parent, wxID_ANY, wxString::Format("Carrier %d_%d", t, c));
            carrierBox->SetFont(Swiss(12));
            auto* carrierGroup = new wxStaticBoxSizer(carrierBox, wxVERTICAL);
            auto* socketsRow = new wxBoxSizer(wxHORIZONTAL);
            for (const auto& column : kSocketColumns) {
                auto* socketColumn = new wxBoxSizer(wxVERTICAL);
                for (int s : column) {
                    if (s < 0)
                        continue;
                    auto* box = layout::New<wxCheckBox>(parent, ID_SOCKET_CHECK + 25 * t + 5 * c + s,
                                               Tr(kSocketLabels[s]));
                    m_socketCheck[t][c][s] = box;
                    socketColumn->Add(box, 0, wxALIGN_CENTER | wxTOP | wxBOTTOM, kBorder);
                }
                socketsRow->Add(socketColumn, 0, wxALIGN_CENTER | wxTOP | wxBOTTOM, kBorder);
            }
            carrierGroup->Add(socketsRow, 0, wxALIGN_CENTER | wxTOP | wxBOTTOM, kBorder);
            trayRow->Add(carrierGroup, 0, wxALIGN_CENTER | wxTOP | wxBOTTOM, kBorder);
        }
        traysColumn->Add(trayRow, 0, wxEXPAND | wxALL, kBorder);
    }
    boardRow->Add(traysColumn, 0, wxEXPAND | wxALL, kBorder);
    top->Add(boardRow, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, kBorder);

    auto* buttonsRow = new wxBoxSizer(wxHORIZONTAL);
    buttonsRow->Add(layout::New<wxButton>(parent, ID_POPULATION_PROPOSE, Tr("Propose")), 0, wxALIGN_CENTER | wxALL, kBorder);
    buttonsRow->Add(layout::New<wxButton>(parent, ID_POPULATION_OK, Tr("OK")), 0, wxALIGN_CENTER | wxALL, kBorder);
    top->Add(buttonsRow, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, kBorder);

    InstallLayout(parent, top, true, true);
}

void cMainFrame::OnProposePopulation(wxCommandEvent&)
{
    ListSocketsAndSerials();
}

void cMainFrame::OnPopulationOk(wxCommandEvent&) {}
