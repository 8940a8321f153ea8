// The two plot windows: their menus, canvases, axes and info boxes, and the
// handlers of their menus and of the dashboard's "Show Plot" boxes.
#include "frame/MainFrame.h"
#include "frame/Timing.h"

#include <wx/control.h>
#include <wx/intl.h>

#include "platform/mathplot/mathplot.h"

namespace {

constexpr int  kSeriesPenWidth = 2;
constexpr int  kAxisFontPoints = 11;
constexpr int  kMarginTop = 30, kMarginRight = 30, kMarginBottom = 50, kMarginLeft = 100;
constexpr long kStatusBarStyle = wxSTB_SIZEGRIP | wxFULL_REPAINT_ON_RESIZE;
const wxRect   kCoordsBox(80, 20, 10, 10);
const wxRect   kLegendBox(200, 20, 40, 40);

wxString T(const char* text)
{
    return wxGetTranslation(text);
}

wxMenu* MakeFileMenu(int previewId, int printId, int screenshotId)
{
    auto* menu = new wxMenu(0);
    menu->Append(previewId, T("Print Pre&view..."), wxString(), wxITEM_NORMAL);
    menu->Append(printId, T("&Print..."), wxString(), wxITEM_NORMAL);
    menu->Append(screenshotId, T("Save screenshot"), wxString(), wxITEM_NORMAL);
    menu->AppendSeparator();
    menu->Append(ID_PLOT_ABOUT, T("&About..."), wxString(), wxITEM_NORMAL);
    menu->Append(ID_PLOT_EXIT, T("E&xit\tAlt-X"), wxString(), wxITEM_NORMAL);
    return menu;
}

wxMenu* MakeViewMenu(int ticksId, int scrollbarsId, int infoBoxId)
{
    auto* menu = new wxMenu(0);
    menu->Append(ID_PLOT_FIT, T("&Fit bounding box"), T("Set plot view to show all items"), wxITEM_NORMAL);
    menu->Append(ID_PLOT_ZOOM_IN, T("Zoom in"), T("Zoom in plot view."), wxITEM_NORMAL);
    menu->Append(ID_PLOT_ZOOM_OUT, T("Zoom out"), T("Zoom out plot view."), wxITEM_NORMAL);
    menu->AppendSeparator();
    menu->Append(ticksId, T("Toggle grid/ticks"), wxString(), wxITEM_NORMAL);
    menu->AppendCheckItem(scrollbarsId, T("Show Scroll Bars"), wxString());
    menu->AppendCheckItem(infoBoxId, T("Show overlay info box"), wxString());
    return menu;
}

struct ShowItem {
    int id;
    const char* text;
};

// The series shown at start is the only one checked. The items carry the
// series' names as the legend draws them: an "&" there is a character of the
// name, which the menu would otherwise take for a mnemonic and not show.
template <size_t N>
wxMenu* MakeShowMenu(const ShowItem (&items)[N], int shownId)
{
    auto* menu = new wxMenu(0);
    for (const ShowItem& item : items)
        menu->AppendCheckItem(item.id, wxControl::EscapeMnemonics(T(item.text)), wxString());
    for (const ShowItem& item : items)
        menu->Check(item.id, item.id == shownId);
    return menu;
}

wxMenuBar* MakeMenuBar(wxMenu* file, wxMenu* view, wxMenu* show)
{
    auto* bar = new wxMenuBar();
    bar->Append(file, T("&File"));
    bar->Append(view, T("&View"));
    bar->Append(show, T("&Show"));
    return bar;
}

void AddAxes(mpWindow* window, const wxFont& font)
{
    auto* xAxis = new mpScaleX("Sample", mpALIGN_BOTTOM, true, mpX_NORMAL);
    auto* yAxis = new mpScaleY("Hz", mpALIGN_LEFT, true);
    for (mpScale* axis : {static_cast<mpScale*>(xAxis), static_cast<mpScale*>(yAxis)}) {
        axis->SetFont(font);
        axis->SetDrawOutsideMargins(false);
    }
    xAxis->SetLabelFormat("%.0f");
    yAxis->SetLabelFormat("%.2f");
    window->SetMargins(kMarginTop, kMarginRight, kMarginBottom, kMarginLeft);
    window->AddLayer(xAxis, true);
    window->AddLayer(yAxis, true);
}

void PutInFrame(wxFrame* frame, mpWindow* window)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND, 0);
    frame->SetAutoLayout(true);
    frame->SetSizer(sizer);
}

// Layers 0 and 1 of every plot window are its axes.
void ApplyTicks(mpWindow* window, bool ticks)
{
    if (auto* xAxis = dynamic_cast<mpScaleX*>(window->GetLayer(0)))
        xAxis->SetTicks(ticks);
    if (auto* yAxis = dynamic_cast<mpScaleY*>(window->GetLayer(1)))
        yAxis->SetTicks(ticks);
}

void ShowSeries(mpWindow* window, mpFXYVector* layer, bool show)
{
    if (show)
        window->AddLayer(layer, true);
    else
        window->DelLayer(layer, false, true);
}

void NameYAxis(mpWindow* window, bool rads)
{
    mpLayer* yAxis = window ? window->GetLayer(1) : nullptr;
    if (!yAxis)
        return;
    const wxString name = PlotYAxisName(rads);
    if (yAxis->GetName() == name)
        return;
    yAxis->SetName(name);
    window->Refresh();
}

} // namespace

void cMainFrame::CreatePlotWindows()
{
    wxPen pen(*wxBLUE, kSeriesPenWidth, wxPENSTYLE_SOLID);

    wxMenu* file1 = MakeFileMenu(ID_PLOT_PRINT_PREVIEW, ID_PLOT_PRINT, ID_PLOT_SAVE_SCREENSHOT);
    wxMenu* view1 = MakeViewMenu(ID_PLOT_TOGGLE_TICKS1, ID_PLOT_SHOW_SCROLLBARS, ID_PLOT_SHOW_INFO_BOX);
    const ShowItem showItems1[] = {
        {ID_PLOT_SHOW_SENSOR1, "Sensor 1"},
        {ID_PLOT_SHOW_REFERENCE1, "Reference 1"},
        {ID_PLOT_SHOW_DIFF1, "Reference 1 - Sensor 1"},
        {ID_PLOT_SHOW_AVERAGE, "Avg.Sensor 1 & Sensor 2"},
    };
    wxMenu* show1 = MakeShowMenu(showItems1, ID_PLOT_SHOW_DIFF1);
    wxMenu* file2 = MakeFileMenu(ID_PLOT_PRINT_PREVIEW2, ID_PLOT_PRINT2, ID_PLOT_SAVE_SCREENSHOT2);
    wxMenu* view2 = MakeViewMenu(ID_PLOT_TOGGLE_TICKS2, ID_PLOT_SHOW_SCROLLBARS2, ID_PLOT_SHOW_INFO_BOX2);
    const ShowItem showItems2[] = {
        {ID_PLOT_SHOW_SENSOR2, "Sensor 2"},
        {ID_PLOT_SHOW_REFERENCE2, "Reference 2"},
        {ID_PLOT_SHOW_DIFF2, "Reference 2 - Sensor 2"},
    };
    wxMenu* show2 = MakeShowMenu(showItems2, ID_PLOT_SHOW_DIFF2);

    m_plotFrame1->SetMenuBar(MakeMenuBar(file1, view1, show1));
    m_plotFrame1->CreateStatusBar(1, kStatusBarStyle, 0, "status_line");
    m_plotFrame2->SetMenuBar(MakeMenuBar(file2, view2, show2));
    m_plotFrame2->CreateStatusBar(1, kStatusBarStyle, 0, "status_line");

    // The layers are globals that outlive the windows; the windows only borrow them.
    const struct {
        mpFXYVector* layer;
        const std::vector<double>& xs;
        const std::vector<double>& ys;
        wxColour colour;
    } series[] = {
        {g_layerSensor1, g_plotSensor1X, g_plotSensor1Y, *wxBLUE},
        {g_layerReference1, g_plotReference1X, g_plotReference1Y, *wxRED},
        {g_layerDiff1, g_plotDiff1X, g_plotDiff1Y, *wxGREEN},
        {g_layerAverage, g_plotAverageX, g_plotAverageY, *wxWHITE},
        {g_layerSensor2, g_plotSensor2X, g_plotSensor2Y, *wxBLUE},
        {g_layerReference2, g_plotReference2X, g_plotReference2Y, *wxRED},
        {g_layerDiff2, g_plotDiff2X, g_plotDiff2Y, *wxGREEN},
    };
    for (const auto& s : series) {
        s.layer->SetData(s.xs, s.ys);
        s.layer->SetContinuity(true);
        pen.SetColour(s.colour);
        s.layer->SetPen(pen);
        s.layer->SetDrawOutsideMargins(false);
        s.layer->SetOwnedByWindow(false);
    }

    const wxFont font(kAxisFontPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                      false, wxEmptyString, wxFONTENCODING_DEFAULT);
    const wxColour axesColour(96, 96, 96);

    m_plotWindow1 = new mpWindow(m_plotFrame1, wxID_ANY, wxPoint(0, 0), wxSize(100, 100), wxSUNKEN_BORDER);
    m_plotWindow1->SetColourTheme(*wxBLACK, *wxWHITE, axesColour);
    m_plotWindow2 = new mpWindow(m_plotFrame2, wxID_ANY, wxPoint(0, 0), wxSize(100, 100), wxSUNKEN_BORDER);
    m_plotWindow2->SetColourTheme(*wxBLACK, *wxWHITE, axesColour);

    AddAxes(m_plotWindow1, font);
    m_plotWindow1->AddLayer(g_layerDiff1, true);
    AddAxes(m_plotWindow2, font);
    m_plotWindow2->AddLayer(g_layerDiff2, true);

    m_coordsLayer1 = new mpInfoCoords(kCoordsBox, wxTRANSPARENT_BRUSH);
    m_plotWindow1->AddLayer(m_coordsLayer1, true);
    m_coordsLayer2 = new mpInfoCoords(kCoordsBox, wxTRANSPARENT_BRUSH);
    m_plotWindow2->AddLayer(m_coordsLayer2, true);
    m_coordsLayer1->SetVisible(false);
    m_coordsLayer2->SetVisible(false);

    m_plotWindow1->AddLayer(new mpInfoLegend(kLegendBox, wxTRANSPARENT_BRUSH), true);
    m_plotWindow2->AddLayer(new mpInfoLegend(kLegendBox, wxTRANSPARENT_BRUSH), true);

    PutInFrame(m_plotFrame1, m_plotWindow1);
    PutInFrame(m_plotFrame2, m_plotWindow2);

    m_ticks1 = false;
    ApplyTicks(m_plotWindow1, m_ticks1);
    m_ticks2 = false;
    ApplyTicks(m_plotWindow2, m_ticks2);

    for (mpWindow* window : {m_plotWindow1, m_plotWindow2}) {
        window->EnableDoubleBuffer(true);
        window->SetScrollbarsEnabled(false);
        window->Fit();
    }
}

void cMainFrame::NamePlotYAxes()
{
    NameYAxis(m_plotWindow1, g_sensor[0].compensationOn);
    NameYAxis(m_plotWindow2, g_sensor[1].compensationOn);
}

void cMainFrame::OnShowPlotCheck(wxCommandEvent&)
{
    m_plotFrame1->Show(GetShowPlot1Check()->GetValue());
    m_plotFrame2->Show(GetShowPlot2Check()->GetValue());
}

// Both windows' "&Fit bounding box" fit window 1.
void cMainFrame::OnPlotFit(wxCommandEvent&)
{
    m_plotWindow1->Fit();
}

// Either window's item toggles both windows.
void cMainFrame::OnPlotToggleTicks(wxCommandEvent&)
{
    m_ticks1 = !m_ticks1;
    ApplyTicks(m_plotWindow1, m_ticks1);
    m_plotWindow1->UpdateAll();
    m_ticks2 = !m_ticks2;
    ApplyTicks(m_plotWindow2, m_ticks2);
    m_plotWindow2->UpdateAll();
}

void cMainFrame::OnPlotShowScrollbars(wxCommandEvent& event)
{
    m_plotWindow1->SetScrollbarsEnabled(event.IsChecked());
}

void cMainFrame::OnPlotShowInfoBox(wxCommandEvent& event)
{
    m_coordsLayer1->SetVisible(event.IsChecked());
    m_plotWindow1->UpdateAll();
}

void cMainFrame::OnPlotShowSensor1(wxCommandEvent& event)
{
    ShowSeries(m_plotWindow1, g_layerSensor1, event.IsChecked());
}

void cMainFrame::OnPlotShowReference1(wxCommandEvent& event)
{
    ShowSeries(m_plotWindow1, g_layerReference1, event.IsChecked());
}

void cMainFrame::OnPlotShowDiff1(wxCommandEvent& event)
{
    ShowSeries(m_plotWindow1, g_layerDiff1, event.IsChecked());
}

void cMainFrame::OnPlotShowAverage(wxCommandEvent& event)
{
    ShowSeries(m_plotWindow1, g_layerAverage, event.IsChecked());
}

void cMainFrame::OnPlotShowSensor2(wxCommandEvent& event)
{
    ShowSeries(m_plotWindow2, g_layerSensor2, event.IsChecked());
}

void cMainFrame::OnPlotShowReference2(wxCommandEvent& event)
{
    ShowSeries(m_plotWindow2, g_layerReference2, event.IsChecked());
}

void cMainFrame::OnPlotShowDiff2(wxCommandEvent& event)
{
    ShowSeries(m_plotWindow2, g_layerDiff2, event.IsChecked());
}
