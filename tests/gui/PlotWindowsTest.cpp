// The two plot windows as the main frame builds them, and their menus.
#include "tests/support/GuiTest.h"

#include "platform/mathplot/mathplot.h"

namespace {

// Separators are matched only by kind; their id and texts are not compared.
struct ItemSpec {
    int id;               // 0 for a separator
    const char* label;    // as the toolkit takes it: "&&" is one "&" shown
    const char* help;
    wxItemKind kind;
    bool checked;
};

struct MenuSpec {
    const char* title;
    std::vector<ItemSpec> items;
};

// Window 1's items take the even ids and window 2's the odd ones, except About (109) and Exit
// (108), which both windows share; in each Show menu only the difference series starts checked.
std::vector<MenuSpec> ExpectedMenus(int window)
{
    const bool one = window == 1;
    const ItemSpec sep{0, "", "", wxITEM_SEPARATOR, false};
    MenuSpec file{"&File",
                  {{one ? 112 : 113, "Print Pre&view...", "", wxITEM_NORMAL, false},
                   {one ? 110 : 111, "&Print...", "", wxITEM_NORMAL, false},
                   {one ? 120 : 121, "Save screenshot", "", wxITEM_NORMAL, false},
                   sep,
                   {109, "&About...", "", wxITEM_NORMAL, false},
                   {108, "E&xit\tAlt-X", "", wxITEM_NORMAL, false}}};
    MenuSpec view{"&View",
                  {{2000, "&Fit bounding box", "Set plot view to show all items", wxITEM_NORMAL, false},
                   {2001, "Zoom in", "Zoom in plot view.", wxITEM_NORMAL, false},
                   {2002, "Zoom out", "Zoom out plot view.", wxITEM_NORMAL, false},
                   sep,
                   {one ? 114 : 115, "Toggle grid/ticks", "", wxITEM_NORMAL, false},
                   {one ? 116 : 117, "Show Scroll Bars", "", wxITEM_CHECK, false},
                   {one ? 118 : 119, "Show overlay info box", "", wxITEM_CHECK, false}}};
    MenuSpec show{"&Show",
                  one ? std::vector<ItemSpec>{{122, "Sensor 1", "", wxITEM_CHECK, false},
                                              {124, "Reference 1", "", wxITEM_CHECK, false},
                                              {126, "Reference 1 - Sensor 1", "", wxITEM_CHECK, true},
                                              {128, "Avg.Sensor 1 && Sensor 2", "", wxITEM_CHECK, false}}
                      : std::vector<ItemSpec>{{123, "Sensor 2", "", wxITEM_CHECK, false},
                                              {125, "Reference 2", "", wxITEM_CHECK, false},
                                              {127, "Reference 2 - Sensor 2", "", wxITEM_CHECK, true}}};
    return {file, view, show};
}

// Exact comparison suits the cases below, whose bounds are data minima and maxima or values given
// to Fit.
struct ViewBox {
    double xMin, xMax, yMin, yMax;
    bool operator==(const ViewBox& o) const
    {
        return xMin == o.xMin && xMax == o.xMax && yMin == o.yMin && yMax == o.yMax;
    }
};

ViewBox ViewOf(mpWindow* w)
{
    return {w->GetXmin(), w->GetXmax(), w->GetYmin(), w->GetYmax()};
}

// The fixture comes from FrameTest, which supplies frame, dialogs, log, Click, Tick and MakeFrame.
class PlotWindowsTest : public FrameTest {
protected:
    // A menu command as choosing the item gives it: check items flip first.
    void Choose(wxFrame* plotFrame, int id) { plotFrame->ProcessCommand(id); }

    bool IsChecked(wxFrame* plotFrame, int id) { return plotFrame->GetMenuBar()->IsChecked(id); }

    // A snapshot of the layer pointers in drawing order, compared later to show that nothing was
    // added, removed or reordered.
    std::vector<mpLayer*> Layers(mpWindow* w)
    {
        std::vector<mpLayer*> layers;
        for (unsigned int i = 0; i < w->CountLayers(); ++i)
            layers.push_back(w->GetLayer(static_cast<int>(i)));
        return layers;
    }

    // Expects layers 0 and 1 to be the x and y axes, sharing one tick mode; the x axis's mode is
    // returned.
    bool Ticks(mpWindow* w)
    {
        auto* x = dynamic_cast<mpScaleX*>(w->GetLayer(0));
        auto* y = dynamic_cast<mpScaleY*>(w->GetLayer(1));
        EXPECT_TRUE(x && y);
        EXPECT_EQ(x->GetTicks(), y->GetTicks());
        return x->GetTicks();
    }

    // Gives both windows data and a view other than the fitted one.
    void GiveData()
    {
        // Window 1 gets x 4..6 with y 10..30 and window 2 gets y -3..-1, and both views are moved
        // to 100..200, so a fit visibly changes a view.
        g_plotDiff1X = {4, 5, 6};
        g_plotDiff1Y = {10, 30, 20};
        g_layerDiff1->SetData(g_plotDiff1X, g_plotDiff1Y);
        g_plotDiff2X = {4, 5, 6};
        g_plotDiff2Y = {-1, -3, -2};
        g_layerDiff2->SetData(g_plotDiff2X, g_plotDiff2Y);
        frame->PlotWindow1()->Fit(100, 200, 100, 200);
        frame->PlotWindow2()->Fit(100, 200, 100, 200);
    }
};

} // namespace

TEST_F(PlotWindowsTest, MenusHaveTheirItemsTextsAndCheckMarks)
{
    for (int window : {1, 2}) {
        wxFrame* plotFrame = window == 1 ? frame->PlotFrame1() : frame->PlotFrame2();
        wxMenuBar* bar = plotFrame->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        const auto expected = ExpectedMenus(window);
        ASSERT_EQ(bar->GetMenuCount(), expected.size());
        for (size_t m = 0; m < expected.size(); ++m) {
            SCOPED_TRACE(std::string("window ") + std::to_string(window) + " menu " + expected[m].title);
            // Titles are compared with their mnemonic "&", as ExpectedMenus writes them.
            EXPECT_EQ(bar->GetMenuLabel(m), expected[m].title);
            const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
            ASSERT_EQ(items.size(), expected[m].items.size());
            size_t i = 0;
            for (const wxMenuItem* item : items) {
                const ItemSpec& spec = expected[m].items[i++];
                EXPECT_EQ(item->GetKind(), spec.kind) << spec.label;
                if (spec.kind == wxITEM_SEPARATOR)
                    continue;
                EXPECT_EQ(item->GetId(), spec.id);
                EXPECT_EQ(item->GetItemLabel(), spec.label);
                EXPECT_EQ(item->GetHelp(), spec.help);
                if (spec.kind == wxITEM_CHECK) {
                    EXPECT_EQ(item->IsChecked(), spec.checked) << spec.label;
                }
            }
        }
        // Each plot frame has one status field named "status_line" with id 0 and a size grip.
        wxStatusBar* status = plotFrame->GetStatusBar();
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->GetName(), "status_line");
        EXPECT_EQ(status->GetFieldsCount(), 1);
        EXPECT_EQ(status->GetId(), 0);
        EXPECT_TRUE(status->HasFlag(wxSTB_SIZEGRIP));
    }
}

TEST_F(PlotWindowsTest, FramesStartHiddenWithTheCanvasFillingThem)
{
    for (wxFrame* plotFrame : {frame->PlotFrame1(), frame->PlotFrame2()}) {
        EXPECT_FALSE(plotFrame->IsShown());
        EXPECT_EQ(plotFrame->GetTitle(), "Plots");
        ASSERT_NE(plotFrame->GetSizer(), nullptr);
        EXPECT_TRUE(plotFrame->GetAutoLayout());
    }
    // After a layout, window 1 fills its frame's client area, which the sizer and auto layout
    // checked above provide.
    frame->PlotFrame1()->Layout();
    EXPECT_EQ(frame->PlotWindow1()->GetParent(), frame->PlotFrame1());
    EXPECT_EQ(frame->PlotWindow2()->GetParent(), frame->PlotFrame2());
    EXPECT_EQ(frame->PlotWindow1()->GetSize(), frame->PlotFrame1()->GetClientSize());
    EXPECT_TRUE(frame->PlotWindow1()->HasFlag(wxSUNKEN_BORDER));
}

TEST_F(PlotWindowsTest, CanvasesHaveAxesSeriesAndInfoBoxesInOrder)
{
    const struct {
        mpWindow* window;
        mpFXYVector* shown;
    } cases[] = {{frame->PlotWindow1(), g_layerDiff1}, {frame->PlotWindow2(), g_layerDiff2}};
    for (const auto& c : cases) {
        const auto layers = Layers(c.window);
        // Five layers in order: x axis, y axis, the difference series, the hidden coordinates box
        // and the visible legend.
        ASSERT_EQ(layers.size(), 5u);
        auto* x = dynamic_cast<mpScaleX*>(layers[0]);
        auto* y = dynamic_cast<mpScaleY*>(layers[1]);
        ASSERT_TRUE(x && y);
        EXPECT_EQ(x->GetName(), "Sample");
        EXPECT_EQ(x->GetAlign(), mpALIGN_BOTTOM);
        EXPECT_EQ(x->GetLabelFormat(), "%.0f");
        EXPECT_EQ(y->GetName(), "Hz");
        EXPECT_EQ(y->GetAlign(), mpALIGN_LEFT);
        EXPECT_EQ(y->GetLabelFormat(), "%.2f");
        for (mpScale* axis : {static_cast<mpScale*>(x), static_cast<mpScale*>(y)}) {
            EXPECT_FALSE(axis->GetTicks());   // grid style at start
            EXPECT_FALSE(axis->GetDrawOutsideMargins());
            EXPECT_EQ(axis->GetFont().GetPointSize(), 11);
        }
        EXPECT_EQ(layers[2], c.shown);
        auto* coords = dynamic_cast<mpInfoCoords*>(layers[3]);
        ASSERT_NE(coords, nullptr);
        EXPECT_FALSE(coords->IsVisible());
        EXPECT_EQ(coords->GetRectangle(), wxRect(80, 20, 10, 10));
        auto* legend = dynamic_cast<mpInfoLegend*>(layers[4]);
        ASSERT_NE(legend, nullptr);
        EXPECT_TRUE(legend->IsVisible());
        EXPECT_EQ(legend->GetRectangle(), wxRect(200, 20, 40, 40));

        EXPECT_EQ(c.window->GetBackgroundColour(), *wxBLACK);
        EXPECT_EQ(c.window->GetForegroundColour(), *wxWHITE);
        EXPECT_EQ(c.window->GetAxesColour(), wxColour(96, 96, 96));
        EXPECT_EQ(c.window->GetMarginTop(), 30);
        EXPECT_EQ(c.window->GetMarginRight(), 30);
        EXPECT_EQ(c.window->GetMarginBottom(), 50);
        EXPECT_EQ(c.window->GetMarginLeft(), 100);
        EXPECT_TRUE(c.window->IsDoubleBufferEnabled());
        EXPECT_FALSE(c.window->GetScrollbarsEnabled());
    }
}

// All seven series layers start empty and share alignment, a width-2 solid pen and continuity;
// they differ only in name and colour.
TEST_F(PlotWindowsTest, SeriesLayersHaveTheirNamesPensAndBindings)
{
    const struct {
        mpFXYVector* layer;
        const char* name;
        wxColour colour;
    } cases[] = {
        {g_layerSensor1, "Sensor 1", *wxBLUE},
        {g_layerReference1, "Reference 1", *wxRED},
        {g_layerDiff1, "Reference 1 - Sensor 1", *wxGREEN},
        {g_layerAverage, "Avg.Sensor 1 & Sensor 2", *wxWHITE},
        {g_layerSensor2, "Sensor 2", *wxBLUE},
        {g_layerReference2, "Reference 2", *wxRED},
        {g_layerDiff2, "Reference 2 - Sensor 2", *wxGREEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.layer->GetName(), c.name);
        EXPECT_EQ(c.layer->GetAlign(), mpALIGN_NE);
        EXPECT_EQ(c.layer->GetPen().GetColour(), c.colour);
        EXPECT_EQ(c.layer->GetPen().GetWidth(), 2);
        EXPECT_EQ(c.layer->GetPen().GetStyle(), wxPENSTYLE_SOLID);
        EXPECT_TRUE(c.layer->GetContinuity());
        EXPECT_FALSE(c.layer->GetDrawOutsideMargins());
        EXPECT_EQ(c.layer->CountPoints(), 0u);
    }
}

TEST_F(PlotWindowsTest, FitFromEitherWindowRefitsWindowOneOnly)
{
    // Frame 2 goes first, so a fit chosen from window 2's menu must still refit window 1; GiveData
    // resets both views before each choice.
    for (wxFrame* from : {frame->PlotFrame2(), frame->PlotFrame1()}) {
        GiveData();
        const ViewBox window2Before = ViewOf(frame->PlotWindow2());
        Choose(from, ID_PLOT_FIT);
        // Window 1's fitted view is the bounding box of its data: x 4..6, y 10..30.
        EXPECT_EQ(ViewOf(frame->PlotWindow1()), (ViewBox{4, 6, 10, 30}));
        EXPECT_EQ(ViewOf(frame->PlotWindow2()), window2Before);
    }
}

TEST_F(PlotWindowsTest, GridTicksToggleFlipsBothWindowsFromEither)
{
    // One toggle from frame 1 and two from frame 2 make three flips, each expected to switch both
    // windows, so the last state is ticks.
    const int sequence[] = {ID_PLOT_TOGGLE_TICKS1, ID_PLOT_TOGGLE_TICKS2, ID_PLOT_TOGGLE_TICKS2};
    bool expected = false;
    for (int id : sequence) {
        Choose(id == ID_PLOT_TOGGLE_TICKS1 ? frame->PlotFrame1() : frame->PlotFrame2(), id);
        expected = !expected;
        EXPECT_EQ(Ticks(frame->PlotWindow1()), expected) << id;
        EXPECT_EQ(Ticks(frame->PlotWindow2()), expected) << id;
    }
    EXPECT_TRUE(Ticks(frame->PlotWindow1()));   // odd number of toggles: ticks
}

TEST_F(PlotWindowsTest, ScrollBarAndInfoBoxItemsActOnWindowOne)
{
    // Layer 3 is window 1's coordinates box, hidden at start as the canvas test checks.
    mpInfoCoords* coords1 = dynamic_cast<mpInfoCoords*>(frame->PlotWindow1()->GetLayer(3));
    ASSERT_NE(coords1, nullptr);

    // Each item is chosen twice, so the test sees it turn on and then off again.
    Choose(frame->PlotFrame1(), ID_PLOT_SHOW_SCROLLBARS);
    EXPECT_TRUE(frame->PlotWindow1()->GetScrollbarsEnabled());
    Choose(frame->PlotFrame1(), ID_PLOT_SHOW_INFO_BOX);
    EXPECT_TRUE(coords1->IsVisible());
    Choose(frame->PlotFrame1(), ID_PLOT_SHOW_SCROLLBARS);
    EXPECT_FALSE(frame->PlotWindow1()->GetScrollbarsEnabled());
    Choose(frame->PlotFrame1(), ID_PLOT_SHOW_INFO_BOX);
    EXPECT_FALSE(coords1->IsVisible());
}

TEST_F(PlotWindowsTest, ItemsWithoutEntriesOnlyChangeTheirOwnCheckMark)
{
    GiveData();
    mpInfoCoords* coords2 = dynamic_cast<mpInfoCoords*>(frame->PlotWindow2()->GetLayer(3));
    ASSERT_NE(coords2, nullptr);
    const ViewBox view1 = ViewOf(frame->PlotWindow1()), view2 = ViewOf(frame->PlotWindow2());
    const auto layers1 = Layers(frame->PlotWindow1()), layers2 = Layers(frame->PlotWindow2());

    const struct {
        wxFrame* from;
        int id;
    } items[] = {
        {frame->PlotFrame1(), ID_PLOT_ZOOM_IN},         {frame->PlotFrame1(), ID_PLOT_ZOOM_OUT},
        {frame->PlotFrame2(), ID_PLOT_ZOOM_IN},         {frame->PlotFrame2(), ID_PLOT_ZOOM_OUT},
        {frame->PlotFrame2(), ID_PLOT_PRINT2},          {frame->PlotFrame2(), ID_PLOT_PRINT_PREVIEW2},
        {frame->PlotFrame2(), ID_PLOT_SAVE_SCREENSHOT2}, {frame->PlotFrame2(), ID_PLOT_SHOW_SCROLLBARS2},
        {frame->PlotFrame2(), ID_PLOT_SHOW_INFO_BOX2},
    };
    for (const auto& item : items)
        Choose(item.from, item.id);

    // Window 2's check items still flip their own marks although nothing else follows them.
    EXPECT_TRUE(IsChecked(frame->PlotFrame2(), ID_PLOT_SHOW_SCROLLBARS2));
    EXPECT_TRUE(IsChecked(frame->PlotFrame2(), ID_PLOT_SHOW_INFO_BOX2));
    EXPECT_FALSE(frame->PlotWindow2()->GetScrollbarsEnabled());
    EXPECT_FALSE(frame->PlotWindow1()->GetScrollbarsEnabled());
    EXPECT_FALSE(coords2->IsVisible());
    EXPECT_EQ(ViewOf(frame->PlotWindow1()), view1);
    EXPECT_EQ(ViewOf(frame->PlotWindow2()), view2);
    EXPECT_EQ(Layers(frame->PlotWindow1()), layers1);
    EXPECT_EQ(Layers(frame->PlotWindow2()), layers2);
    EXPECT_TRUE(dialogs.texts.empty());
    // The zooms and window 2's items leave the grid style of window 1 as it was at start.
    EXPECT_FALSE(Ticks(frame->PlotWindow1()));
}

TEST_F(PlotWindowsTest, SeriesLeaveAndComeBackAfterTheAxesAndInfoBoxes)
{
    mpWindow* w1 = frame->PlotWindow1();
    mpLayer* coords = w1->GetLayer(3);
    mpLayer* legend = w1->GetLayer(4);

    Choose(frame->PlotFrame1(), ID_PLOT_SHOW_DIFF1);   // checked at start: this removes it
    EXPECT_FALSE(IsChecked(frame->PlotFrame1(), ID_PLOT_SHOW_DIFF1));
    // Without the series, the axes stay first and the coordinates box and legend move up to
    // indices 2 and 3.
    ASSERT_EQ(w1->CountLayers(), 4u);
    EXPECT_NE(dynamic_cast<mpScaleX*>(w1->GetLayer(0)), nullptr);
    EXPECT_NE(dynamic_cast<mpScaleY*>(w1->GetLayer(1)), nullptr);
    EXPECT_EQ(w1->GetLayer(2), coords);
    EXPECT_EQ(w1->GetLayer(3), legend);
    // Removal takes the layer off the window without deleting it, so the global pointer can still
    // be read and added back.
    EXPECT_EQ(g_layerDiff1->GetName(), "Reference 1 - Sensor 1");   // still alive

    const struct {
        int id;
        mpFXYVector* layer;
    } adds[] = {{ID_PLOT_SHOW_SENSOR1, g_layerSensor1},
                {ID_PLOT_SHOW_AVERAGE, g_layerAverage},
                {ID_PLOT_SHOW_REFERENCE1, g_layerReference1},
                {ID_PLOT_SHOW_DIFF1, g_layerDiff1}};
    for (const auto& add : adds) {
        Choose(frame->PlotFrame1(), add.id);
        EXPECT_TRUE(IsChecked(frame->PlotFrame1(), add.id));
        // Each series shown again is appended after the info boxes, at the end of the layer list.
        EXPECT_EQ(w1->GetLayer(static_cast<int>(w1->CountLayers()) - 1), add.layer);
    }
    // Four series added to the four remaining layers make 8.
    EXPECT_EQ(w1->CountLayers(), 8u);
    EXPECT_NE(dynamic_cast<mpScaleX*>(w1->GetLayer(0)), nullptr);
    EXPECT_NE(dynamic_cast<mpScaleY*>(w1->GetLayer(1)), nullptr);

    // Window 2's items act on window 2.
    mpWindow* w2 = frame->PlotWindow2();
    Choose(frame->PlotFrame2(), ID_PLOT_SHOW_REFERENCE2);
    EXPECT_EQ(w2->GetLayer(static_cast<int>(w2->CountLayers()) - 1), g_layerReference2);
    Choose(frame->PlotFrame2(), ID_PLOT_SHOW_DIFF2);
    Choose(frame->PlotFrame2(), ID_PLOT_SHOW_REFERENCE2);
    // Window 2 starts with 5 layers; adding reference 2 makes 6, and removing difference 2 and
    // then reference 2 leaves 4.
    EXPECT_EQ(w2->CountLayers(), 4u);
    Choose(frame->PlotFrame2(), ID_PLOT_SHOW_SENSOR2);
    // With 4 layers left, sensor 2 is appended at index 4.
    EXPECT_EQ(w2->GetLayer(4), g_layerSensor2);
}

TEST_F(PlotWindowsTest, ShowPlotBoxesShowAndHideTheFrames)
{
    wxCheckBox* show1 = frame->GetShowPlot1Check();
    wxCheckBox* show2 = frame->GetShowPlot2Check();
    // SetValue sends no event, so both frames' visibility is set only by the Clicks below.
    show1->SetValue(true);
    show2->SetValue(true);

    Click(show1);   // unchecks box 1: frame 1 hides, frame 2 follows its checked box
    EXPECT_FALSE(frame->PlotFrame1()->IsShown());
    EXPECT_TRUE(frame->PlotFrame2()->IsShown());
    Click(show1);
    EXPECT_TRUE(frame->PlotFrame1()->IsShown());
    Click(show2);
    EXPECT_TRUE(frame->PlotFrame1()->IsShown());
    EXPECT_FALSE(frame->PlotFrame2()->IsShown());
}

TEST_F(PlotWindowsTest, YAxesAreNamedByEachSensorsCompensation)
{
    const struct {
        uint8_t on0, on1;
        const char* name1;
        const char* name2;
    } cases[] = {{1, 0, "Rads", "Hz"}, {0, 1, "Hz", "Rads"}, {1, 1, "Rads", "Rads"}, {0, 0, "Hz", "Hz"}};
    for (const auto& c : cases) {
        g_sensor[0].compensationOn = c.on0;
        g_sensor[1].compensationOn = c.on1;
        // The y axis is layer 1 in each window, as the canvas test shows.
        frame->NamePlotYAxes();
        EXPECT_EQ(frame->PlotWindow1()->GetLayer(1)->GetName(), c.name1);
        EXPECT_EQ(frame->PlotWindow2()->GetLayer(1)->GetName(), c.name2);
    }
}

TEST_F(PlotWindowsTest, TimingSettingsNameTheYAxesFromTheCompensationBoxes)
{
    const struct {
        bool on0, on1;
        const char* name1;
        const char* name2;
    } cases[] = {{true, false, "Rads", "Hz"}, {false, true, "Hz", "Rads"}, {false, false, "Hz", "Hz"}};
    for (const auto& c : cases) {
        frame->GetCompensationCheck(0)->SetValue(c.on0);
        frame->GetCompensationCheck(1)->SetValue(c.on1);
        // This time the names come from the check boxes as ApplyTimingSettings reads them, not
        // from the sensor fields set directly.
        frame->ApplyTimingSettings();
        EXPECT_EQ(frame->PlotWindow1()->GetLayer(1)->GetName(), c.name1);
        EXPECT_EQ(frame->PlotWindow2()->GetLayer(1)->GetName(), c.name2);
    }
}

TEST_F(PlotWindowsTest, SeriesLayersOutliveTheFrameThatShowedThem)
{
    // The frame is deleted at once, not through Destroy, so the layers' survival is checked
    // without an idle pass.
    delete frame;
    frame = nullptr;
    EXPECT_EQ(g_layerDiff1->GetName(), "Reference 1 - Sensor 1");
    EXPECT_EQ(g_layerDiff2->GetName(), "Reference 2 - Sensor 2");

    MakeFrame();
    // A new frame shows the same global difference layer at index 2, where the first frame had it.
    EXPECT_EQ(frame->PlotWindow1()->GetLayer(2), g_layerDiff1);
    g_plotDiff1X = {4, 5};
    g_plotDiff1Y = {1, 2};
    g_layerDiff1->SetData(g_plotDiff1X, g_plotDiff1Y);
    frame->PlotWindow1()->Fit();
    // Fit with no bounds takes the data's box: x 4..5, y 1..2.
    EXPECT_EQ(ViewOf(frame->PlotWindow1()), (ViewBox{4, 5, 1, 2}));
}

// A window manager offers to close a plot window even without a close box. The
// ticks keep drawing into it, so it must hide and stay; the toolkit's idle time,
// which would destroy a closed frame, passes before the next ticks.
TEST_F(PlotWindowsTest, WindowManagerCloseHidesThePlotWhileTheReadingGoesOn)
{
    // Logging to a file is turned off, so starting the reading needs no file.
    frame->GetLogToFileCheck()->SetValue(false);
    g_sensor[0].populated = g_sensor[1].populated = 1;
    Click(frame->GetStartReadingButton());
    ASSERT_TRUE(frame->PlotFrame1()->IsShown());
    for (int tick = 0; tick < 4; ++tick)
        Tick();

    // A close event that may be vetoed, as a window manager's close request sends it.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, frame->PlotFrame1()->GetId());
    close.SetEventObject(frame->PlotFrame1());
    close.SetCanVeto(true);
    frame->PlotFrame1()->ProcessWindowEvent(close);
    // The idle pass is where a closed frame would be destroyed, so the checks after it see what
    // survives.
    wxTheApp->ProcessIdle();

    EXPECT_TRUE(close.GetVeto());
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame->PlotFrame1()));
    // The frame hides and its show box unchecks, while frame 2 stays shown.
    EXPECT_FALSE(frame->PlotFrame1()->IsShown());
    EXPECT_TRUE(frame->PlotFrame2()->IsShown());
    EXPECT_FALSE(frame->GetShowPlot1Check()->GetValue());

    const size_t points = g_plotDiff1X.size();
    Tick();
    Tick();
    // Each tick adds one point to window 1's difference data even while its frame is hidden.
    EXPECT_EQ(g_plotDiff1X.size(), points + 2);
    EXPECT_EQ(frame->PlotWindow1()->GetLayer(2), g_layerDiff1);

    // One click on its box brings it back; STOP and START show both again.
    Click(frame->GetShowPlot1Check());
    EXPECT_TRUE(frame->PlotFrame1()->IsShown());
    // A plain Close on frame 2, followed by an idle pass, must also only hide it.
    frame->PlotFrame2()->Close();
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(frame->PlotFrame2()->IsShown());
    // The first click stops the reading and the second starts it again, which shows both frames.
    Click(frame->GetStartReadingButton());
    Click(frame->GetStartReadingButton());
    EXPECT_TRUE(frame->PlotFrame1()->IsShown());
    EXPECT_TRUE(frame->PlotFrame2()->IsShown());
    Tick();
    EXPECT_EQ(g_plotDiff1X.size(), points + 2);   // a fresh start plots from its fourth tick
    // The whole sequence must log no errors.
    EXPECT_TRUE(log->errors.empty());
}
