// Redraw of one plot window (600 x 600, seven series of 10,000 points, axes,
// legend) against bare wxDC::DrawLines calls of the same points, into the same
// kind of memory DC the window paints through; the counter kit_over_bare is
// the ratio of the two. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/wx.h>

#include "bench/BenchToolkit.h"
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

void BuildScene()
{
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
    wxMemoryDC dc(g_scene->bitmap);
    for (auto _ : state)
        KitRedraw(dc);
}
BENCHMARK(BM_KitRedraw)->Unit(benchmark::kMillisecond);

void BM_BareDrawLines(benchmark::State& state)
{
    wxMemoryDC dc(g_scene->bitmap);
    for (auto _ : state)
        BareDrawLines(dc);
}
BENCHMARK(BM_BareDrawLines)->Unit(benchmark::kMillisecond);

// Both drawings alternate in one loop, so the ratio compares like with like.
void BM_KitVersusBare(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    wxMemoryDC dc(g_scene->bitmap);
    double kitSeconds = 0.0, bareSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        KitRedraw(dc);
        const auto t1 = Clock::now();
        BareDrawLines(dc);
        const auto t2 = Clock::now();
        kitSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["kit_ms"] = kitSeconds / n * 1e3;
    state.counters["bare_ms"] = bareSeconds / n * 1e3;
    state.counters["kit_over_bare"] = bareSeconds > 0.0 ? kitSeconds / bareSeconds : 0.0;
}
BENCHMARK(BM_KitVersusBare)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!StartBenchToolkit(argc, argv))
        return 1;
    BuildScene();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_scene->frame->Destroy();
    delete g_scene;
    wxEntryCleanup();
    return 0;
}
