// The plot kit on real windows: screenshots, fitting, drawing, layer handling,
// mouse zoom, scroll bars, info boxes and the printout.
#include "tests/support/FileBytes.h"
#include "tests/support/GuiTest.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "platform/mathplot/mathplot.h"

namespace {

// A layer that reports its own destruction.
class ProbeLayer : public mpLayer {
public:
    // Stores the caller's flag pointer. The flag must outlive the layer, because the destructor
    // writes through it whenever the layer is deleted.
    explicit ProbeLayer(bool* destroyed) : mpLayer(mpLAYER_PLOT, "probe"), m_destroyed(destroyed) {}
    // Setting the flag is the only sign the test gets of whether mpWindow deleted the layer,
    // either on DelLayer or when the window itself is destroyed.
    ~ProbeLayer() override { *m_destroyed = true; }
    // Draws nothing, so the probe can sit in the layer list without changing any pixel that other
    // checks sample.
    void Plot(wxDC&, mpWindow&) override {}

private:
    // Not owned; it points at a local bool in the test body.
    bool* m_destroyed;
};

std::string TempPath(const std::string& name)
{
    // The process id in the name keeps test processes running side by side from writing over each
    // other's files. Callers push each path onto files so that TearDown removes it.
    return (wxFileName::GetTempDir() + "/korva_plotkit_" + std::to_string(getpid()) + "_" + name).ToStdString();
}

class PlotKitTest : public FrameTest {
protected:
    // Set in the constructor, so the value is already in place when googletest calls SetUp after
    // construction.
    PlotKitTest() { autoMake = false; }

    void SetUp() override
    {
        FrameTest::SetUp();
        // The kit window gets its own top-level frame, apart from the application frame the base
        // fixture builds.
        host = new wxFrame(nullptr, wxID_ANY, "kit", wxDefaultPosition, wxSize(700, 700));
        window = new mpWindow(host, wxID_ANY, wxPoint(0, 0), wxSize(600, 600), 0);
        // The black background is what the screenshot and printout checks find at their sample
        // pixels. Anything other than black inside the plot area counts as grid in
        // AxesDrawGridOrTicks.
        window->SetColourTheme(*wxBLACK, *wxWHITE, wxColour(96, 96, 96));
        // Every margin here is at least 30 pixels, so the check 15 pixels right of the plot area
        // always lands in a margin.
        window->SetMargins(30, 30, 50, 100);
        // Shown so that Refresh and Update in the painting test lead to real paint events.
        host->Show();
    }

    void TearDown() override
    {
        // Destroy on a top-level frame is deferred. ProcessIdle runs the pending deletion, so the
        // window and the layers it owns are gone before the files are removed and the base
        // teardown runs.
        host->Destroy();
        wxTheApp->ProcessIdle();
        // std::remove just fails on a path that was never written, so listing a path before the
        // file exists is harmless.
        for (const std::string& path : files)
            std::remove(path.c_str());
        FrameTest::TearDown();
    }

    mpFXYVector* AddSeries(const std::vector<double>& xs, const std::vector<double>& ys, const wxColour& colour,
                           int width = 1)
    {
        auto* series = new mpFXYVector("series", mpALIGN_NE);
        series->SetData(xs, ys);
        // Continuity joins consecutive points with segments. Two points at y = 5 become one
        // horizontal stroke across the view, which the layering test samples.
        series->SetContinuity(true);
        series->SetPen(wxPen(colour, width, wxPENSTYLE_SOLID));
        // Clipped to the plot area; the ten-thousand-point test looks for green in the right
        // margin and expects none.
        series->SetDrawOutsideMargins(false);
        // The window now holds the series and deletes it when it is destroyed, unless
        // SetOwnedByWindow(false) is called, as the layer test shows.
        window->AddLayer(series, true);
        return series;
    }

    // Draws the canvas as the window itself would, at its own size.
    wxImage Draw()
    {
        // The current client size is used, so pixel positions from x2p and y2p line up with pixels
        // in the image.
        const wxSize size = window->GetClientSize();
        wxBitmap bitmap(size);
        {
            // The DC lives in an inner scope so the bitmap is deselected before ConvertToImage
            // reads it.
            wxMemoryDC dc(bitmap);
            window->DrawCanvas(dc, size);
        }
        return bitmap.ConvertToImage();
    }

    static wxColour Pixel(const wxImage& image, int x, int y)
    {
        // Built from the three channels, so a comparison with the wxColour constants does not
        // depend on alpha.
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    // Sends a mouse event of `type` at a canvas point.
    void Mouse(wxEventType type, const wxPoint& at, bool leftDown)
    {
        wxMouseEvent ev(type);
        ev.SetPosition(at);
        // Marking the left button as down turns a motion event into a drag for the zoom rectangle.
        ev.m_leftDown = leftDown;
        ev.SetEventObject(window);
        // ProcessWindowEvent dispatches synchronously, so the effect on the view can be checked as
        // soon as the call returns.
        window->ProcessWindowEvent(ev);
    }

    std::vector<std::string> files;
    // Parent of window; destroying it also destroys the window and every layer the window owns.
    wxFrame* host = nullptr;
    mpWindow* window = nullptr;
};

} // namespace

TEST_F(PlotKitTest, ScreenshotHasTheAskedSizeWhateverTheWindowSize)
{
    AddSeries({0, 1, 2, 3}, {5, 7, 6, 8}, *wxGREEN);
    window->Fit();
    for (const wxSize windowSize : {wxSize(150, 120), wxSize(900, 700)}) {
        window->SetClientSize(windowSize);
        // Fitting to a box smaller than the data gives a view that differs from the fitted one, so
        // a screenshot with fit=true that failed to restore the view would show up.
        window->Fit(0.5, 2.5, 5.5, 7.5);   // a view other than the fitted one
        const wxSize before = window->GetClientSize();
        const std::string path = TempPath("shot.png");
        files.push_back(path);

        for (bool fit : {false, true}) {
            // With fit=true the data is refitted for the image only: the checks below show that
            // the window's size and view are the same after each call.
            ASSERT_TRUE(window->SaveScreenshot(path, wxBITMAP_TYPE_PNG, wxSize(500, 500), fit));
            wxImage image;
            ASSERT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_PNG));
            EXPECT_EQ(image.GetSize(), wxSize(500, 500));
            // Pixel (2, 2) lies in the margin, where only the window's background is drawn.
            EXPECT_EQ(Pixel(image, 2, 2), *wxBLACK);   // drawn on the window's background
            EXPECT_EQ(window->GetClientSize(), before);
            EXPECT_DOUBLE_EQ(window->GetXmin(), 0.5);
            EXPECT_DOUBLE_EQ(window->GetXmax(), 2.5);
            EXPECT_DOUBLE_EQ(window->GetYmin(), 5.5);
            EXPECT_DOUBLE_EQ(window->GetYmax(), 7.5);
        }
    }
}

TEST_F(PlotKitTest, ScreenshotWritesTheAskedFormat)
{
    AddSeries({0, 1}, {0, 1}, *wxGREEN);
    const struct {
        wxBitmapType type;
        std::string magic;
    } cases[] = {
        {wxBITMAP_TYPE_BMP, "BM"},
        {wxBITMAP_TYPE_PNG, "\x89PNG"},
        {wxBITMAP_TYPE_JPEG, "\xFF\xD8\xFF"},
    };
    for (const auto& c : cases) {
        // The name's extension says nothing: the type alone decides.
        const std::string path = TempPath("shot" + std::to_string(c.type) + ".gif");
        files.push_back(path);
        ASSERT_TRUE(window->SaveScreenshot(path, c.type, wxSize(500, 500), false));
        // FileStart returns the file's first bytes, so only the leading signature of each format
        // is compared.
        EXPECT_EQ(FileStart(path, c.magic.size()), c.magic) << c.type;
    }
}

TEST_F(PlotKitTest, ScreenshotToAnUnwritablePlaceFailsThroughTheLogAndKeepsTheView)
{
    // The view is set before the save so that the failed save can be checked for leaving it
    // intact.
    window->Fit(1, 2, 3, 4);
    EXPECT_FALSE(window->SaveScreenshot("/nonexistent-dir/x.png", wxBITMAP_TYPE_PNG, wxSize(500, 500), true));
    // The failure is reported as a logged error captured by the fixture, and no dialog opens.
    EXPECT_FALSE(log->errors.empty());
    EXPECT_TRUE(dialogs.texts.empty());
    EXPECT_DOUBLE_EQ(window->GetXmin(), 1.0);
    EXPECT_DOUBLE_EQ(window->GetYmax(), 4.0);
}

TEST_F(PlotKitTest, FitShowsTheBoundingBoxOfTheVisibleSeries)
{
    // Nothing to fit yet: a default view that still has an area.
    window->Fit();
    EXPECT_LT(window->GetXmin(), window->GetXmax());
    EXPECT_LT(window->GetYmin(), window->GetYmax());

    AddSeries({4, 5, 6}, {100, 50, 75}, *wxBLUE);
    mpFXYVector* second = AddSeries({2, 3}, {60, 200}, *wxRED);
    window->Fit();
    // Fit uses the union of the visible series without padding: x from 2 to 6, and y from 50
    // (first series) to 200 (second series).
    EXPECT_DOUBLE_EQ(window->GetXmin(), 2.0);
    EXPECT_DOUBLE_EQ(window->GetXmax(), 6.0);
    EXPECT_DOUBLE_EQ(window->GetYmin(), 50.0);
    EXPECT_DOUBLE_EQ(window->GetYmax(), 200.0);

    // A hidden series drops out of the box, leaving x 4 to 6 and y 50 to 100 from the first
    // series.
    second->SetVisible(false);
    window->Fit();
    EXPECT_DOUBLE_EQ(window->GetXmin(), 4.0);
    EXPECT_DOUBLE_EQ(window->GetYmax(), 100.0);

    // One point: the view centres on it with some room.
    second->SetVisible(true);
    second->SetData({}, {});
    // Layer 0 is the first series. The second argument true also deletes it, leaving the red
    // series alone to hold one point.
    window->DelLayer(window->GetLayer(0), true, true);
    second->SetData({4}, {50000});
    window->Fit();
    EXPECT_LT(window->GetXmin(), 4.0);
    EXPECT_GT(window->GetXmax(), 4.0);
    EXPECT_LT(window->GetYmin(), 50000.0);
    EXPECT_GT(window->GetYmax(), 50000.0);

    // UpdateAll recomputes the bounds but leaves the view to Fit.
    second->SetData({10, 20}, {1, 2});
    window->UpdateAll();
    // The bounding box already reaches x = 20, but xmax is still the one-point view near x = 4.
    EXPECT_DOUBLE_EQ(window->GetBoundingBox().xMax, 20.0);
    EXPECT_LT(window->GetXmax(), 20.0);

    // The arguments are xmin, xmax, ymin, ymax; given as 9, 1, 8, 2, they are sorted into x 1 to 9
    // and y 2 to 8.
    window->Fit(9, 1, 8, 2);   // corners in any order
    EXPECT_DOUBLE_EQ(window->GetXmin(), 1.0);
    EXPECT_DOUBLE_EQ(window->GetXmax(), 9.0);
    EXPECT_DOUBLE_EQ(window->GetYmin(), 2.0);
}

TEST_F(PlotKitTest, TenThousandPointsDrawIntoAMemoryDcWithEveryColumnsExtremes)
{
    // Alternating between two levels: every pixel column holds both, so the drawing
    // must be a solid band between them, not a thinned-out line.
    std::vector<double> xs, ys;
    for (int i = 0; i < 10000; ++i) {
        xs.push_back(i);
        // Odd samples are 1 and even samples are 0, so each pixel column, covering several
        // samples, holds both levels.
        ys.push_back(i % 2 ? 1.0 : 0.0);
    }
    ys[5000] = 3.0;   // one spike must survive
    AddSeries(xs, ys, *wxGREEN);
    window->Fit();
    const wxImage image = Draw();
    const wxRect area = window->GetPlotArea();
    const int yLow = static_cast<int>(std::lround(window->y2p(0.0)));
    const int yHigh = static_cast<int>(std::lround(window->y2p(1.0)));
    // Halfway between the pixel rows of y = 0 and y = 1, only the vertical strokes between the two
    // levels pass.
    const int yMid = (yLow + yHigh) / 2;
    int banded = 0;
    for (int x = area.x + 2; x < area.x + area.width - 2; x += 7)
        banded += Pixel(image, x, yMid) == *wxGREEN;
    // Every seventh column is sampled, two pixels in from each edge; for a 470-pixel area that
    // gives 67 samples, of which at least 65 must be green.
    EXPECT_GE(banded, (area.width - 4) / 7 - 1);

    const int spikeX = static_cast<int>(std::lround(window->x2p(5000.0)));
    // y = 2.5 lies above every other sample and below the spike at 3, so only the spike's strokes
    // can colour it; the one-pixel slack on each side absorbs rounding of x.
    const int spikeY = static_cast<int>(std::lround(window->y2p(2.5)));
    bool spike = false;
    for (int dx = -1; dx <= 1; ++dx)
        spike |= Pixel(image, spikeX + dx, spikeY) == *wxGREEN;
    EXPECT_TRUE(spike);

    // Nothing of the series in the margins.
    for (int y = 0; y < image.GetHeight(); y += 5)
        EXPECT_NE(Pixel(image, area.x + area.width + 15, y), *wxGREEN);
}

TEST_F(PlotKitTest, LaterLayersDrawOverEarlierOnes)
{
    AddSeries({0, 10}, {5, 5}, *wxRED, 3);
    AddSeries({0, 10}, {5, 5}, *wxBLUE, 3);
    window->Fit(0, 10, 0, 10);
    const int x = static_cast<int>(std::lround(window->x2p(5.0)));
    const int y = static_cast<int>(std::lround(window->y2p(5.0)));
    // Both strokes cover the same pixels, and blue was added second, so it is drawn last and must
    // be the colour seen.
    EXPECT_EQ(Pixel(Draw(), x, y), *wxBLUE);
}

TEST_F(PlotKitTest, LayersKeepTheirOrderAndDelLayerDeletesOnlyWhenAsked)
{
    bool aGone = false, bGone = false, cGone = false;
    auto* a = new ProbeLayer(&aGone);
    auto* b = new ProbeLayer(&bGone);
    auto* c = new ProbeLayer(&cGone);
    EXPECT_TRUE(window->AddLayer(a));
    EXPECT_TRUE(window->AddLayer(b));
    EXPECT_TRUE(window->AddLayer(c));
    // A layer already in the list is refused, so the count stays at 3.
    EXPECT_FALSE(window->AddLayer(b));        // already there
    EXPECT_FALSE(window->AddLayer(nullptr));
    ASSERT_EQ(window->CountLayers(), 3u);
    EXPECT_EQ(window->GetLayer(0), a);
    EXPECT_EQ(window->GetLayer(2), c);
    // Indices outside 0 to count minus 1, negative ones included, give nullptr rather than
    // failing.
    EXPECT_EQ(window->GetLayer(3), nullptr);
    EXPECT_EQ(window->GetLayer(-1), nullptr);

    // With the second argument false the layer is only unlinked, so it can be added again; it is
    // re-added at the end, giving b, c, a.
    EXPECT_TRUE(window->DelLayer(a, false, true));
    EXPECT_FALSE(aGone);
    EXPECT_FALSE(window->DelLayer(a, false, true));   // no longer there
    EXPECT_EQ(window->GetLayer(0), b);
    EXPECT_TRUE(window->AddLayer(a));                  // back at the end
    EXPECT_EQ(window->GetLayer(2), a);

    // With the second argument true the window also deletes the layer, which the probe's flag
    // confirms.
    EXPECT_TRUE(window->DelLayer(b, true, true));
    EXPECT_TRUE(bGone);

    // The window deletes what it holds, except layers whose owner keeps them.
    c->SetOwnedByWindow(false);
    // Destroying the host deletes a, which the window still owns, but leaves c, whose ownership
    // was given up; c must therefore be deleted here.
    host->Destroy();
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(aGone);
    EXPECT_FALSE(cGone);
    delete c;
    // A new host is needed because TearDown destroys host unconditionally.
    host = new wxFrame(nullptr, wxID_ANY, "kit");
}

TEST_F(PlotKitTest, DraggingARectangleZoomsToIt)
{
    AddSeries({0, 100}, {0, 100}, *wxGREEN);
    window->Fit(0, 100, 0, 100);
    const wxPoint from(static_cast<int>(window->x2p(20)), static_cast<int>(window->y2p(80)));
    const wxPoint to(static_cast<int>(window->x2p(60)), static_cast<int>(window->y2p(30)));
    // The expected bounds are read back from the truncated pixels, not from 20, 60, 30 and 80. The
    // minimum y comes from the lower point, because screen y grows downward.
    const double x0 = window->p2x(from.x), x1 = window->p2x(to.x);
    const double y0 = window->p2y(to.y), y1 = window->p2y(from.y);

    Mouse(wxEVT_LEFT_DOWN, from, true);
    Mouse(wxEVT_MOTION, to, true);
    // While the button is held the rectangle is recorded but the view is not changed yet.
    EXPECT_FALSE(window->GetZoomRect().IsEmpty());
    Mouse(wxEVT_LEFT_UP, to, false);
    EXPECT_TRUE(window->GetZoomRect().IsEmpty());
    EXPECT_NEAR(window->GetXmin(), x0, 1e-9);
    EXPECT_NEAR(window->GetXmax(), x1, 1e-9);
    EXPECT_NEAR(window->GetYmin(), y0, 1e-9);
    EXPECT_NEAR(window->GetYmax(), y1, 1e-9);

    // A click without a real drag leaves the view alone.
    Mouse(wxEVT_LEFT_DOWN, from, true);
    // A 2-pixel move counts as a click, not as a zoom drag.
    Mouse(wxEVT_LEFT_UP, from + wxPoint(2, 2), false);
    EXPECT_NEAR(window->GetXmin(), x0, 1e-9);
    EXPECT_NEAR(window->GetXmax(), x1, 1e-9);
}

TEST_F(PlotKitTest, ContextMenuCommandsFitAndZoom)
{
    AddSeries({0, 100}, {0, 10}, *wxGREEN);
    window->Fit(0, 100, 0, 10);
    auto send = [&](int id) {
        wxCommandEvent ev(wxEVT_MENU, id);
        ev.SetEventObject(window);
        // Sent through the window's handlers in the same way as a context-menu choice.
        window->ProcessWindowEvent(ev);
    };
    // Zooming in keeps two thirds of the view about its centre, zooming out undoes it.
    send(mpID_ZOOM_IN);
    // Two thirds of 100 is 66.67 centred on 50, giving 16.67 to 83.33; two thirds of 10 centred on
    // 5 gives 1.667 to 8.333.
    EXPECT_NEAR(window->GetXmin(), 16.666666666667, 1e-9);
    EXPECT_NEAR(window->GetXmax(), 83.333333333333, 1e-9);
    EXPECT_NEAR(window->GetYmin(), 1.666666666667, 1e-9);
    EXPECT_NEAR(window->GetYmax(), 8.333333333333, 1e-9);
    send(mpID_ZOOM_OUT);
    EXPECT_NEAR(window->GetXmin(), 0.0, 1e-9);
    EXPECT_NEAR(window->GetXmax(), 100.0, 1e-9);
    window->Fit(40, 41, 4, 5);
    send(mpID_FIT);
    // mpID_FIT returns to the data's bounding box, 0 to 100 by 0 to 10, whatever the view was
    // before.
    EXPECT_DOUBLE_EQ(window->GetXmax(), 100.0);
    EXPECT_DOUBLE_EQ(window->GetYmax(), 10.0);

    // Zooming about a point keeps that point where it was.
    const wxPoint p(static_cast<int>(window->x2p(25)), static_cast<int>(window->y2p(2)));
    // The reference point is read back from the truncated pixel, so the check compares like with
    // like.
    const double wx = window->p2x(p.x), wy = window->p2y(p.y);
    window->ZoomIn(p);
    EXPECT_NEAR(window->p2x(p.x), wx, 1e-9);
    EXPECT_NEAR(window->p2y(p.y), wy, 1e-9);
}

TEST_F(PlotKitTest, ScrollBarsMoveTheViewOnlyWhenEnabled)
{
    AddSeries({0, 100}, {0, 100}, *wxGREEN);
    window->Fit(0, 10, 0, 10);
    auto scroll = [&](int orient, int pos) {
        wxScrollWinEvent ev(wxEVT_SCROLLWIN_THUMBTRACK, pos, orient);
        ev.SetEventObject(window);
        window->ProcessWindowEvent(ev);
    };
    scroll(wxHORIZONTAL, 5000);
    // Scroll bars are off by default, so the event leaves the view unchanged.
    EXPECT_DOUBLE_EQ(window->GetXmin(), 0.0);

    window->SetScrollbarsEnabled(true);
    EXPECT_TRUE(window->GetScrollbarsEnabled());
    scroll(wxHORIZONTAL, 5000);   // half-way through the data's x extent
    EXPECT_NEAR(window->GetXmin(), 50.0, 1e-6);
    // The view keeps its width of 10 and only moves: xmin 50 and xmax 60.
    EXPECT_NEAR(window->GetXmax(), 60.0, 1e-6);
    scroll(wxVERTICAL, 0);        // top of the extent
    EXPECT_NEAR(window->GetYmax(), 100.0, 1e-6);
    // Scrolling to the top puts ymax at the top of the data's extent, 100, with the same height of
    // 10 below it.
    EXPECT_NEAR(window->GetYmin(), 90.0, 1e-6);
}

TEST_F(PlotKitTest, CoordinatesBoxFollowsTheMouseInAxisFormats)
{
    auto* xAxis = new mpScaleX("Sample", mpALIGN_BOTTOM, true, mpX_NORMAL);
    xAxis->SetLabelFormat("%.0f");
    auto* yAxis = new mpScaleY("Hz", mpALIGN_LEFT, true);
    yAxis->SetLabelFormat("%.2f");
    window->AddLayer(xAxis);
    window->AddLayer(yAxis);
    auto* coords = new mpInfoCoords(wxRect(80, 20, 10, 10), wxTRANSPARENT_BRUSH);
    window->AddLayer(coords);
    window->Fit(0, 100, 0, 10);

    Mouse(wxEVT_MOTION, wxPoint(static_cast<int>(window->x2p(40)), static_cast<int>(window->y2p(2.5))), false);
    // The axis formats shape the text: "%.0f" turns 40 into "40", and "%.2f" turns 2.5 into
    // "2.50".
    EXPECT_EQ(coords->GetText(), "x = 40\ny = 2.50");

    coords->SetVisible(false);
    Mouse(wxEVT_MOTION, wxPoint(static_cast<int>(window->x2p(70)), static_cast<int>(window->y2p(5))), false);
    // A hidden box does not follow the mouse, so it keeps the earlier text.
    EXPECT_EQ(coords->GetText(), "x = 40\ny = 2.50");
}

TEST_F(PlotKitTest, LegendShowsAStrokeOfEachVisibleSeries)
{
    mpFXYVector* red = AddSeries({0, 1}, {0, 1}, *wxRED, 2);
    window->AddLayer(new mpInfoLegend(wxRect(200, 20, 40, 40), wxTRANSPARENT_BRUSH));
    // The legend is drawn even when no point of the series is in view.
    window->Fit(10, 20, 10, 20);   // the series itself is out of view
    auto strokeColourAt = [&](const wxImage& image, const wxColour& colour) {
        for (int y = 20; y < 60; ++y)
            if (Pixel(image, 214, y) == colour)
                return true;
        return false;
    };
    EXPECT_TRUE(strokeColourAt(Draw(), *wxRED));
    red->SetVisible(false);
    EXPECT_FALSE(strokeColourAt(Draw(), *wxRED));
}

TEST_F(PlotKitTest, AxesDrawGridOrTicks)
{
    // The third argument false selects grid lines; SetTicks(true) below switches to ticks.
    auto* xAxis = new mpScaleX("Sample", mpALIGN_BOTTOM, false, mpX_NORMAL);
    auto* yAxis = new mpScaleY("Hz", mpALIGN_LEFT, false);
    window->AddLayer(xAxis);
    window->AddLayer(yAxis);
    window->Fit(0, 100, 0, 100);
    // Grid: lines across the inside of the plot area; ticks: nothing there.
    auto greyInside = [&]() {
        const wxImage image = Draw();
        wxRect inside = window->GetPlotArea();
        // Shrinking the area by 10 pixels leaves the axis lines at its border out of the count.
        inside.Deflate(10);
        int n = 0;
        for (int y = inside.y; y < inside.GetBottom(); ++y)
            for (int x = inside.x; x < inside.GetRight(); ++x)
                n += Pixel(image, x, y) != *wxBLACK;
        return n;
    };
    EXPECT_GT(greyInside(), 100);
    xAxis->SetTicks(true);
    yAxis->SetTicks(true);
    EXPECT_EQ(greyInside(), 0);
}

TEST_F(PlotKitTest, AxisLabelsInANarrowViewAreDistinctWholeSteps)
{
    auto* xAxis = new mpScaleX("Sample", mpALIGN_BOTTOM, false, mpX_NORMAL);
    xAxis->SetLabelFormat("%.0f");
    auto* yAxis = new mpScaleY("Hz", mpALIGN_LEFT, false);
    yAxis->SetLabelFormat("%.0f");
    // The labels one axis draws, read back from an SVG drawing of the canvas.
    auto labelsOf = [&](mpScale* axis) {
        window->AddLayer(axis);
        const std::string path = TempPath("axes.svg");
        files.push_back(path);
        {
            wxSVGFileDC dc(path, 600, 600);
            window->DrawCanvas(dc, wxSize(600, 600));
        }
        // The axis is unlinked but not deleted, so the same object is reused for the next view and
        // deleted at the end.
        window->DelLayer(axis, false, false);
        std::ifstream in(path);
        const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> labels;
        for (size_t at = svg.find("</text>"); at != std::string::npos; at = svg.find("</text>", at + 1)) {
            // The label is the text between the last '>' before "</text>" and that closing tag.
            const size_t open = svg.rfind('>', at);
            const std::string text = svg.substr(open + 1, at - open - 1);
            // Labels end in a digit, while the axis names "Sample" and "Hz" do not, so the names
            // are dropped.
            if (!text.empty() && std::isdigit(static_cast<unsigned char>(text.back())))
                labels.push_back(text);   // not the axis name
        }
        return labels;
    };
    // The view of an emptied plot, and the one around a first point at x = 4.
    for (const auto& view : {std::array<double, 4>{-1, 1, -1, 1}, std::array<double, 4>{3, 5, 49000, 49001}}) {
        window->Fit(view[0], view[1], view[2], view[3]);
        for (mpScale* axis : {static_cast<mpScale*>(xAxis), static_cast<mpScale*>(yAxis)}) {
            const auto labels = labelsOf(axis);
            SCOPED_TRACE(axis->GetName().ToStdString() + " from " + std::to_string(view[0]));
            EXPECT_GE(labels.size(), 2u);
            EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size());
            // A value just below zero printed with "%.0f" would give "-0", so the check requires
            // that no label reads "-0".
            EXPECT_EQ(std::count(labels.begin(), labels.end(), "-0"), 0);
        }
    }
    delete xAxis;
    delete yAxis;
}

TEST_F(PlotKitTest, PrintoutDrawsTheWindowOnItsOnePage)
{
    AddSeries({0, 1}, {0, 1}, *wxGREEN);
    window->Fit();
    mpPrintout printout(window, "Plot print");
    EXPECT_EQ(printout.GetTitle(), "Plot print");
    EXPECT_TRUE(printout.HasPage(1));
    EXPECT_FALSE(printout.HasPage(2));
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    // A single page: both the minimum and the maximum page are 1.
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 1);

    wxBitmap page(1200, 1600);
    {
        wxMemoryDC dc(page);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // The DC is attached for the print only and detached before the memory DC goes out of
        // scope.
        printout.SetDC(&dc);
        printout.SetPPIScreen(96, 96);
        printout.SetPPIPrinter(96, 96);
        printout.SetPageSizePixels(1200, 1600);
        printout.SetPaperRectPixels(wxRect(0, 0, 1200, 1600));
        EXPECT_TRUE(printout.OnPrintPage(1));
        EXPECT_FALSE(printout.OnPrintPage(2));
        printout.SetDC(nullptr);
    }
    const wxImage image = page.ConvertToImage();
    // The plot is drawn in the window's colours, so the page centre shows its black background on
    // the white sheet.
    EXPECT_EQ(Pixel(image, 600, 600), *wxBLACK) << "the plot's background is on the page";
    EXPECT_EQ(Pixel(image, 600, 1590), *wxWHITE) << "below the plot the sheet stays blank";
}

TEST_F(PlotKitTest, PaintingOnScreenWorksWithAndWithoutTheBuffer)
{
    AddSeries({0, 1, 2}, {0, 2, 1}, *wxGREEN);
    window->Fit();
    int paints = 0;
    // Skip lets the window's own paint handler still run after the count is taken.
    window->Bind(wxEVT_PAINT, [&](wxPaintEvent& ev) { ++paints; ev.Skip(); });
    for (bool buffered : {true, false}) {
        window->EnableDoubleBuffer(buffered);
        // A drag in progress draws its rectangle over the plot.
        Mouse(wxEVT_LEFT_DOWN, wxPoint(150, 100), true);
        Mouse(wxEVT_MOTION, wxPoint(300, 300), true);
        const int before = paints;
        window->Refresh();
        window->Update();
        // Paint events arrive through the event loop, so it yields up to 20 times until a paint is
        // seen.
        for (int i = 0; i < 20 && paints == before; ++i)
            wxTheApp->Yield(true);
        EXPECT_GT(paints, before) << buffered;
        // Releasing the button ends the drag before the next mode, so each pass starts from a
        // fresh drag.
        Mouse(wxEVT_LEFT_UP, wxPoint(300, 300), false);
    }
}
