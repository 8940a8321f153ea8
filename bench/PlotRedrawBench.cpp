// Redraw of one plot window (600 x 600, seven series of 10,000 points, axes,
// legend) against bare wxDC::DrawLines calls of the same points, into the same
// kind of memory DC the window paints through; the counter kit_over_bare is
// the ratio of the two. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/wx.h>

#include "bench/CpuClock.h"
#include "platform/mathplot/mathplot.h"

namespace {

constexpr int kSeries = 7;
constexpr int kPoints = 10000;
const wxSize kCanvas(600, 600);
constexpr int kMarginTop = 30, kMarginRight = 30, kMarginBottom = 50, kMarginLeft = 100;

struct Scene {
    wxFrame* frame = nullptr;
    mpWindow* window = nullptr;
    std::vector<wxPen> pens;
    std::vector<std::vector<wxPoint>> barePoints;   // the series mapped to pixels once
    wxBitmap bitmap;
};

Scene* g_scene = nullptr;

// Built on first use and left to the toolkit's clean-up at exit, which deletes
// the frame with the window.
void BuildScene()
{
    if (g_scene)
        return;
    auto* scene = new Scene;
    scene->frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, kCanvas);
    scene->window = new mpWindow(scene->frame, wxID_ANY, wxPoint(0, 0), kCanvas, wxSUNKEN_BORDER);
    mpWindow* w = scene->window;
    w->SetColourTheme(*wxBLACK, *wxWHITE, wxColour(96, 96, 96));
    w->SetMargins(kMarginTop, kMarginRight, kMarginBottom, kMarginLeft);
    auto* xAxis = new mpScaleX("Sample", mpALIGN_BOTTOM, false, mpX_NORMAL);
    xAxis->SetLabelFormat("%.0f");
    auto* yAxis = new mpScaleY("Hz", mpALIGN_LEFT, false);
    yAxis->SetLabelFormat("%.2f");
    w->AddLayer(xAxis, false);
    w->AddLayer(yAxis, false);

    const wxColour colours[kSeries] = {*wxBLUE, *wxRED, *wxGREEN, *wxWHITE, *wxCYAN, *wxYELLOW, *wxLIGHT_GREY};
    std::vector<std::vector<double>> xs(kSeries), ys(kSeries);
    unsigned noise = 12345;
    for (int s = 0; s < kSeries; ++s) {
        for (int i = 0; i < kPoints; ++i) {
            noise = noise * 1103515245u + 12345u;
            xs[s].push_back(4 + i);
            ys[s].push_back(45000 + 2000 * s + 300 * std::sin(i * 0.003 * (s + 1)) + (noise >> 16) % 40);
        }
        auto* series = new mpFXYVector(wxString::Format("Series %d", s + 1), mpALIGN_NE);
        series->SetData(xs[s], ys[s]);
        series->SetContinuity(true);
        series->SetPen(wxPen(colours[s], 2, wxPENSTYLE_SOLID));
        series->SetDrawOutsideMargins(false);
        w->AddLayer(series, false);
        scene->pens.push_back(series->GetPen());
    }
    w->AddLayer(new mpInfoLegend(wxRect(200, 20, 40, 40), wxTRANSPARENT_BRUSH), false);
    w->UpdateAll();
    w->Fit();

    // The same mapping the window uses at 600 x 600, done once outside the timing.
    mpTransform t;
    t.xMin = w->GetXmin();
    t.xMax = w->GetXmax();
    t.yMin = w->GetYmin();
    t.yMax = w->GetYmax();
    t.left = kMarginLeft;
    t.top = kMarginTop;
    t.width = kCanvas.x - kMarginLeft - kMarginRight;
    t.height = kCanvas.y - kMarginTop - kMarginBottom;
    for (int s = 0; s < kSeries; ++s) {
        std::vector<wxPoint> points;
        for (int i = 0; i < kPoints; ++i)
            points.emplace_back(static_cast<int>(std::lround(t.X(xs[s][i]))),
                                static_cast<int>(std::lround(t.Y(ys[s][i]))));
        scene->barePoints.push_back(std::move(points));
    }
    scene->bitmap.Create(kCanvas);
    g_scene = scene;
}

void KitRedraw(wxMemoryDC& dc)
{
    g_scene->window->DrawCanvas(dc, kCanvas);
}

void BareDrawLines(wxMemoryDC& dc)
{
    for (int s = 0; s < kSeries; ++s) {
        dc.SetPen(g_scene->pens[s]);
        dc.DrawLines(kPoints, g_scene->barePoints[s].data());
    }
}

void BM_KitRedraw(benchmark::State& state)
{
    BuildScene();
    wxMemoryDC dc(g_scene->bitmap);
    for (auto _ : state)
        KitRedraw(dc);
}
BENCHMARK(BM_KitRedraw)->Unit(benchmark::kMillisecond);

void BM_BareDrawLines(benchmark::State& state)
{
    BuildScene();
    wxMemoryDC dc(g_scene->bitmap);
    for (auto _ : state)
        BareDrawLines(dc);
}
BENCHMARK(BM_BareDrawLines)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + mid, v.end());
    return v[mid];
}

// Both drawings alternate, each round timing one of each in CPU time, and the
// counters are the medians of the rounds: a round that the machine's other
// work slowed down moves neither. The heap is warmed first and then held:
// each drawing allocates large temporary buffers, and when glibc gives the top
// of its heap back to the system (or serves a buffer by mmap) they are faulted
// in anew on every drawing, which can cost the bare drawing several times its
// strokes; how often that happened depended on the history of the process.
void BM_KitVersusBare(benchmark::State& state)
{
    BuildScene();
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    wxMemoryDC dc(g_scene->bitmap);
    for (int warm = 0; warm < 3; ++warm) {
        KitRedraw(dc);
        BareDrawLines(dc);
    }
    std::vector<double> kitMs, bareMs;
    for (auto _ : state) {
        const double t0 = ProcessCpuMs();
        KitRedraw(dc);
        const double t1 = ProcessCpuMs();
        BareDrawLines(dc);
        const double t2 = ProcessCpuMs();
        kitMs.push_back(t1 - t0);
        bareMs.push_back(t2 - t1);
    }
    const double kit = Median(kitMs), bare = Median(bareMs);
    state.counters["kit_ms"] = kit;
    state.counters["bare_ms"] = bare;
    state.counters["kit_over_bare"] = bare > 0.0 ? kit / bare : 0.0;
}
BENCHMARK(BM_KitVersusBare)->Iterations(41)->Unit(benchmark::kMillisecond);

} // namespace
