// A series drawn by its layer shows exactly the pixels of its path stroked
// through the toolkit's own path object, and a plot window painted through its
// buffer shows on screen exactly the canvas drawn into a bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/wx.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

#include "platform/mathplot/mathplot.h"
#include "tests/support/PlotSeries.h"

namespace {

// The window in MakeScene and the bitmap in DrawSeries share this size, so the plot area and
// transform read from the window land on the bitmap pixel for pixel.
const wxSize kCanvas(420, 300);

using Series = PlotSeries;

// Dense noise (runs up and down every column), a smooth wave, a few points
// with a gap and one leaving the plot area.
std::vector<Series> Cases()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Series> cases;
    cases.push_back(NoisySeries("dense noise", 4242, 8000, 60,
                                [](int i) { return 300 * std::sin(i * 0.001); }));
    // MakeScene views y from -100 to 200, so the -400 point lies below the area and the line
    // leaves it and comes back; the NaN between 6 and 12 is the gap.
    Series sparse{"sparse with a gap, leaving the area", {0, 3, 6, 9, 12, 15, 18},
                  {0, 50, -400, nan, 20, 90, 10}};
    cases.push_back(sparse);
    return cases;
}

// Plain pointers into one window tree; each test destroys the host frame when it is done, and
// Scene itself frees nothing.
struct Scene {
    wxFrame* host;
    mpWindow* window;
    mpFXYVector* series;
};

Scene MakeScene(const Series& s, const wxPen& pen)
{
    Scene scene;
    scene.host = new wxFrame(nullptr, wxID_ANY, "paint", wxDefaultPosition, wxSize(500, 400));
    scene.window = new mpWindow(scene.host, wxID_ANY, wxPoint(0, 0), kCanvas, 0);
    // Black background, white foreground and grey axes, the same colours the plot windows test
    // expects of the application's windows.
    scene.window->SetColourTheme(*wxBLACK, *wxWHITE, wxColour(96, 96, 96));
    scene.window->SetMargins(20, 20, 40, 80);
    scene.series = new mpFXYVector("series", mpALIGN_NE);
    scene.series->SetData(s.xs, s.ys);
    scene.series->SetContinuity(true);
    scene.series->SetPen(pen);
    // The layer keeps to the plot area, so the reference drawing in DrawSeries also clips its
    // polylines to that area.
    scene.series->SetDrawOutsideMargins(false);
    scene.window->AddLayer(scene.series, false);
    scene.window->UpdateAll();
    scene.window->Fit();
    // A view narrower than the data, so the line also crosses the area's edge.
    scene.window->Fit(s.xs.front(), s.xs.back(), -100, 200);
    return scene;
}

// The series on a black canvas, by its layer or by the toolkit's path object.
wxImage DrawSeries(const Scene& scene, const wxPen& pen, bool offset, bool byLayer)
{
    // A fresh bitmap for every call, so the layer's drawing and the reference start from the same
    // black canvas.
    wxBitmap bitmap(kCanvas);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        // Both paths draw through the dc's graphics context; without one the test fails here and
        // returns an empty image, which DifferingBytes then reports as maximally different.
        wxGraphicsContext* gc = dc.GetGraphicsContext();
        EXPECT_NE(gc, nullptr);
        if (!gc)
            return wxImage();
        // The same offset setting is used for the expected and the drawn image, so each pair
        // compares strokes under identical pixel alignment.
        gc->EnableOffset(offset);
        if (byLayer) {
            // The layer draws itself the way the window would, using the window's current view and
            // margins.
            scene.series->Plot(dc, *scene.window);
        } else {
            wxRect clip = scene.window->GetPlotArea();
            // The clip grows by the pen width, at least 1, on every side: a width-3 pen turns the
            // plot area into one 3 pixels larger all round, so strokes along the edge keep their
            // outer half.
            clip.Inflate(std::max(1, pen.GetWidth()));
            mpPolylines lines;
            // Continuity is true here as SetContinuity(true) set it on the layer, so both drawings
            // join the points into lines rather than marking them.
            mpBuildPolylines(scene.series->GetXs(), scene.series->GetYs(), true, scene.window->GetTransform(), clip,
                             lines);
            dc.SetPen(pen);
            gc->StrokePath(mpPathWithoutRetraces(*gc, lines));
        }
    }
    // The dc's scope has closed, so the bitmap is no longer selected into a memory dc when it is
    // converted.
    return bitmap.ConvertToImage();
}

// Compares only the RGB bytes, 3 per pixel: a 420 by 300 image gives 378000 bytes. Invalid images
// or mismatched sizes give the largest size_t, so an equality test against 0 fails.
size_t DifferingBytes(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return std::numeric_limits<size_t>::max();
    const size_t bytes = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
    size_t differing = 0;
    for (size_t i = 0; i < bytes; ++i)
        differing += a.GetData()[i] != b.GetData()[i];
    return differing;
}

// Counts non-zero bytes on the black canvas; a pure green pixel adds 1, since only its green byte
// is set.
size_t InkedBytes(const wxImage& image)
{
    const size_t bytes = static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3;
    size_t inked = 0;
    for (size_t i = 0; i < bytes; ++i)
        inked += image.GetData()[i] != 0;
    return inked;
}

} // namespace

// Two series, four pen widths and two offset settings give 16 comparisons; each scene is built
// once per pen and drawn under both offsets.
TEST(PlotPaint, SeriesShowsExactlyItsPathStrokedThroughTheToolkit)
{
    for (const Series& s : Cases()) {
        for (int width : {1, 2, 3, 4}) {
            const wxPen pen(*wxGREEN, width, wxPENSTYLE_SOLID);
            Scene scene = MakeScene(s, pen);
            for (bool offset : {false, true}) {
                SCOPED_TRACE(testing::Message() << s.name << ", pen width " << width << ", offset " << offset);
                const wxImage expected = DrawSeries(scene, pen, offset, false);
                const wxImage got = DrawSeries(scene, pen, offset, true);
                // Without this check, two blank images would compare equal and the test would pass
                // with nothing drawn.
                EXPECT_GT(InkedBytes(expected), 0u);
                EXPECT_EQ(DifferingBytes(expected, got), 0u);
            }
            // Destroy on a top-level frame only schedules its deletion; the ProcessIdle after the
            // loops carries it out.
            scene.host->Destroy();
        }
    }
    wxTheApp->ProcessIdle();
}

#ifdef __WXGTK3__
// Only on GTK 3, since the on-screen pixels are read back through GDK.
TEST(PlotPaint, WindowOnScreenShowsTheCanvasDrawnIntoABitmap)
{
    const Series s = Cases().front();
    Scene scene = MakeScene(s, wxPen(*wxGREEN, 2, wxPENSTYLE_SOLID));
    // Axes and a legend join the series, so the screen comparison also covers text and axis
    // drawing, not just the line.
    auto* xAxis = new mpScaleX("Sample", mpALIGN_BOTTOM, false, mpX_NORMAL);
    auto* yAxis = new mpScaleY("Hz", mpALIGN_LEFT, true);
    scene.window->AddLayer(xAxis, false);
    scene.window->AddLayer(yAxis, false);
    scene.window->AddLayer(new mpInfoLegend(wxRect(200, 20, 40, 40), wxTRANSPARENT_BRUSH), false);
    // With double buffering on, the window paints through its buffer, which is the path this test
    // checks.
    scene.window->EnableDoubleBuffer(true);
    scene.host->Show();
    // Yields let the frame map and size its child before the client size is read; 20 rounds is
    // only an upper bound.
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);

    // The frame gives its only child the whole of its client area.
    const wxSize size = scene.window->GetClientSize();
    ASSERT_GT(size.x, 0);
    ASSERT_GT(size.y, 0);
    wxBitmap bitmap(size);
    {
        wxMemoryDC dc(bitmap);
        // The same canvas drawn straight into a bitmap of the window's client size serves as the
        // expected image.
        scene.window->DrawCanvas(dc, size);
    }
    const wxImage expected = bitmap.ConvertToImage();

    int paints = 0;
    // Skip passes the event on, so the window's own paint handler still runs after the counter.
    scene.window->Bind(wxEVT_PAINT, [&](wxPaintEvent& ev) { ++paints; ev.Skip(); });
    scene.window->Refresh();
    scene.window->Update();
    // Stops yielding as soon as one paint has arrived.
    for (int i = 0; i < 20 && paints == 0; ++i)
        wxTheApp->Yield(true);
    ASSERT_GT(paints, 0);
    // Waits until the display server has carried out all drawing requests, so the read-back sees
    // the finished paint.
    gdk_display_sync(gdk_display_get_default());

    GdkWindow* own = gtk_widget_get_window(scene.window->GetHandle());
    ASSERT_NE(own, nullptr);
    int ox = 0, oy = 0;
    // The window's origin in root coordinates places the read-back; reading from the root window
    // gets what the screen shows at that spot.
    gdk_window_get_origin(own, &ox, &oy);
    GdkPixbuf* shown = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), ox, oy, size.x, size.y);
    ASSERT_NE(shown, nullptr) << "the window must lie on the screen";
    wxImage got(size);
    // A pixbuf may carry an alpha channel; each pixel is read from its row's stride and its
    // channel count, and only the first three bytes are taken.
    const int stride = gdk_pixbuf_get_rowstride(shown), channels = gdk_pixbuf_get_n_channels(shown);
    const unsigned char* pixels = gdk_pixbuf_get_pixels(shown);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            got.SetRGB(x, y, pixels[y * stride + x * channels], pixels[y * stride + x * channels + 1],
                       pixels[y * stride + x * channels + 2]);
    // The pixbuf is released once its pixels have been copied into the wxImage.
    g_object_unref(shown);

    EXPECT_GT(InkedBytes(expected), 0u);
    EXPECT_EQ(DifferingBytes(expected, got), 0u);
    scene.host->Destroy();
    wxTheApp->ProcessIdle();
}
#endif
