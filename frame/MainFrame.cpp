// Construction and destruction of the main frame.
#include "frame/MainFrame.h"
#include "frame/LocalRelayout.h"
#include "frame/OnScreen.h"
#include "frame/PlotFrame.h"

#include "layouts/Layouts.h"
#include "layouts/ToolkitSizing.h"
#include "resources/Icon.h"

namespace {

constexpr int  kQueueSize = 65535;
constexpr long kSecondaryFrameStyle = wxDEFAULT_FRAME_STYLE & ~(wxMAXIMIZE_BOX | wxCLOSE_BOX);
const wxSize   kSecondaryFrameSize(600, 600);
constexpr int  kScrollStep = 10;   // pixels per scroll unit of the main panel

// The first control of `root` in keyboard traversal order that can take the focus.
wxWindow* FirstFocusable(wxWindow* root)
{
    for (wxWindow* child : root->GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (child->CanAcceptFocus())
            return child;
        if (wxWindow* inner = FirstFocusable(child))
            return inner;
    }
    return nullptr;
}

wxFrame* MakeSecondaryFrame(wxWindow* parent, const char* title, const wxPoint& pos)
{
    return new wxFrame(parent, wxID_ANY, wxGetTranslation(title), pos, kSecondaryFrameSize,
                       kSecondaryFrameStyle, "frame");
}

} // namespace

cMainFrame::cMainFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                       const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame"),
      m_board(kQueueSize)
{
    // Before any window opens: the plot windows, the preview and the dialogs
    // were given places for a large screen.
    KeepWindowsOnScreen();
    SetIcon(LoadIconResource("qvlogo16"));

    // On a screen smaller than the layout the panel scrolls, so no control is
    // squeezed below its least size; where the screen holds it, nothing scrolls.
    auto* panel = new cScrolledPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER | wxHSCROLL | wxVSCROLL, "panel");
    panel->SetScrollRate(kScrollStep, kScrollStep);
    m_mainPanel = panel;
    CreateMainPanel(panel, true, true);
    ReserveStatusRoom();

    // Secondary windows start hidden; three are filled right away, the plot
    // frames by CreatePlotWindows.
    m_plotFrame1 = new cPlotFrame(this, ID_SHOW_PLOT1, wxGetTranslation("Plots"), wxPoint(100, 500),
                                  kSecondaryFrameSize, kSecondaryFrameStyle);
    m_plotFrame2 = new cPlotFrame(this, ID_SHOW_PLOT2, wxGetTranslation("Plots"), wxPoint(700, 500),
                                  kSecondaryFrameSize, kSecondaryFrameStyle);
    m_dataMatrixFrame = MakeSecondaryFrame(this, "Data Matrix", wxPoint(600, 10));
    CreateDataMatrixContent(m_dataMatrixFrame, true, true);
    m_procedureFrame = MakeSecondaryFrame(this, "Procedure selection", wxPoint(100, 200));
    CreateProcedureSelectionContent(m_procedureFrame, true, true);
    m_populationFrame = MakeSecondaryFrame(this, "Population selection", wxPoint(100, 200));
    CreatePopulationSelectionContent(m_populationFrame, true, true);

    SetMenuBar(CreateMenuBar());
    CreateStatusBar(1, wxSTB_DEFAULT_STYLE, 0, "status_line");
    layout::FitWindowToPanel(this, panel);

    // The readouts change text every tick; their relayout stays in their panel.
    KeepRelayoutsInside(panel);
    for (size_t page = 0; page < GetNotebook()->GetPageCount(); ++page)
        KeepRelayoutsInside(GetNotebook()->GetPage(page));

    m_timer = new wxTimer(this, ID_READ_TIMER);
    GetVersionLabel()->SetLabel("v1.14 30-09-20");

    // Start-up sequence. It runs to its end with or without a controller: reads
    // and writes to an absent board simply fail and the screens show the images.
    BuildPopulationPanel();
    CreatePlotWindows();
    ConnectController();
    m_board.StrobeB5Low();
    DetectSensorType();
    SetSensorDefaults();
    RefreshSensorPanels();
    WriteAllSensors();
    ReadAllSensors();
    RefreshSensorPanels();
    ApplyTimingSettings();
}

bool cMainFrame::Show(bool show)
{
    // Adding the notebook's first page put the focus on that page's first
    // control, far down the panel. The window opens at the top of its panel,
    // with the focus on the panel's first control, as the keyboard traversal
    // starts; START READING takes the header's spare width and may reach past
    // a small screen's edge, so the panel must not scroll to show it whole.
    if (show && !m_fittedToToolkit) {
        if (wxWindow* first = FirstFocusable(m_mainPanel))
            m_mainPanel->FocusOnOpening(first);
    }
    const bool changed = wxFrame::Show(show);
    // Measured again once GTK has styled the controls; they only grow, so their
    // order and grouping stay.
    if (show && !m_fittedToToolkit) {
        m_fittedToToolkit = true;
        layout::RefitShownPanel(m_mainPanel, this);
        // The secondary windows too: frame code may add controls to them after
        // their layout function has run.
        for (wxWindow* child : GetChildren()) {
            if (child->IsTopLevel()) {
                layout::FitControlsToContent(child);
                child->Layout();
            }
        }
    }
    return changed;
}

wxVisualAttributes cMainFrame::GetDefaultAttributes() const
{
    if (!m_defaultAttributes)
        m_defaultAttributes = wxFrame::GetDefaultAttributes();
    return *m_defaultAttributes;
}

cMainFrame::~cMainFrame()
{
    delete m_timer;
    m_timer = nullptr;
    CloseLogFiles();
    m_board.Close();
}
