// A series stroked as one path without its column retraces covers the same
// pixels as the polylines drawn one by one, to the rounding of edge coverage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/wx.h>

#include "platform/mathplot/mathplot.h"
#include "tests/support/PlotSeries.h"

namespace {

// The transform in the test places the plot area at 20..280 by 10..180, inside this canvas with
// room for the 2-pixel clip margin.
const wxSize kCanvas(300, 200);

using Series = PlotSeries;

std::vector<Series> Cases()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Series> cases;
    cases.push_back(NoisySeries("noise filling the height, many points per column", 12345, 6000, 1000,
                                [](int) { return 0.0; }));
    Series wave{"slow wave with small noise", {}, {}};
    for (int i = 0; i < 5000; ++i) {
        wave.xs.push_back(i);
        // The wave stays within 500 ± 400 plus 0..12 of noise, so from 100 to 912, inside the
        // 0..1000 view.
        wave.ys.push_back(500 + 400 * std::sin(i * 0.002) + (i * 7919 % 13));
    }
    cases.push_back(wave);
    // Seven points across a 260-pixel area give fewer points than columns; the NaN splits the line
    // in two.
    Series sparse{"fewer points than columns, steps and a gap", {0, 10, 20, 30, 40, 50, 60}, {0, 900, 900, nan, 100, 100, 500}};
    cases.push_back(sparse);
    Series outside{"leaving the plot area and coming back", {}, {}};
    for (int i = 0; i < 3000; ++i) {
        outside.xs.push_back(i);
        // Blocks of 350 samples sit near -2000, far below yMin 0, and then near 400..460; for
        // example, i = 349 gives -1942 and i = 350 gives 445, so the line leaves the area and
        // comes back.
        outside.ys.push_back(i % 700 < 350 ? -2000 + i % 97 : 400 + i % 61);
    }
    cases.push_back(outside);
    // One point draws no segment, so its polylines may be empty; the ink check below is skipped in
    // that case.
    Series dot{"a single point", {5}, {5}};
    cases.push_back(dot);
    return cases;
}

// The reference draws each polyline with the dc's DrawLines, and at moves past each line's points
// in lines.points.
wxImage Draw(const mpPolylines& lines, const wxPen& pen, bool asOnePath)
{
    wxBitmap bitmap(kCanvas);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(pen);
        wxGraphicsContext* gc = dc.GetGraphicsContext();
        EXPECT_NE(gc, nullptr);
        // Without a graphics context, both calls fall back to the polylines and match; the
        // EXPECT_NE above has already recorded the failure.
        if (asOnePath && gc) {
            gc->StrokePath(mpPathWithoutRetraces(*gc, lines));
        } else {
            size_t at = 0;
            for (size_t count : lines.counts) {
                dc.DrawLines(static_cast<int>(count), &lines.points[at]);
                at += count;
            }
        }
    }
    return bitmap.ConvertToImage();
}

} // namespace

TEST(PlotStroke, SamePixelsAsThePolylines)
{
    mpTransform t;
    t.left = 20;
    t.top = 10;
    t.width = 260;
    t.height = 170;
    // A clip 2 pixels larger than the area on each side: (18, 8, 264, 174).
    const wxRect clip(t.left - 2, t.top - 2, t.width + 4, t.height + 4);
    const wxPen pens[] = {wxPen(*wxBLUE, 2, wxPENSTYLE_SOLID), wxPen(*wxRED, 1, wxPENSTYLE_SOLID),
                          wxPen(*wxGREEN, 3, wxPENSTYLE_SOLID)};
    for (const Series& s : Cases()) {
        t.xMin = s.xs.front();
        // The extra 1 keeps the x range wide even for a single point: the point at 5 gives 5..6.
        t.xMax = s.xs.back() + 1;
        t.yMin = 0;
        t.yMax = 1000;
        mpPolylines lines;
        mpBuildPolylines(s.xs, s.ys, true, t, clip, lines);
        for (const wxPen& pen : pens) {
            SCOPED_TRACE(testing::Message() << s.name << ", pen width " << pen.GetWidth());
            ASSERT_TRUE(mpStrokesAsUnion(pen));
            const wxImage expected = Draw(lines, pen, false);
            const wxImage got = Draw(lines, pen, true);
            // 300 by 200 pixels at 3 bytes each is 180000 bytes, so fewer than 180 bytes may
            // differ, each by at most 3 levels.
            const size_t bytes = static_cast<size_t>(kCanvas.x) * kCanvas.y * 3;
            size_t differing = 0, inked = 0;
            int largest = 0;
            for (size_t i = 0; i < bytes; ++i) {
                const int d = std::abs(expected.GetData()[i] - got.GetData()[i]);
                differing += d != 0;
                largest = std::max(largest, d);
                // Ink is any byte that is not 255 on the white background.
                inked += expected.GetData()[i] != 255;
            }
            // Coverage at the edge of a disc may round one or two levels apart.
            EXPECT_LE(largest, 3);
            EXPECT_LT(differing, bytes / 1000);
            if (!lines.counts.empty()) {
                EXPECT_GT(inked, 0u);
            }
        }
    }
}

// Dashes would restart in every piece and square ends would stick out of a
// column's segment, so only round, solid pens take the single path.
TEST(PlotStroke, OnlyRoundSolidPensTakeTheSinglePath)
{
    wxPen round(*wxBLUE, 2, wxPENSTYLE_SOLID);
    wxPen dashed(*wxBLUE, 2, wxPENSTYLE_SHORT_DASH);
    // Each refused pen differs from round in exactly one property, so each refusal is due to that
    // property alone.
    wxPen butt = round;
    butt.SetCap(wxCAP_BUTT);
    wxPen mitre = round;
    mitre.SetJoin(wxJOIN_MITER);
    EXPECT_TRUE(mpStrokesAsUnion(round));
    EXPECT_FALSE(mpStrokesAsUnion(dashed));
    EXPECT_FALSE(mpStrokesAsUnion(butt));
    EXPECT_FALSE(mpStrokesAsUnion(mitre));
    EXPECT_FALSE(mpStrokesAsUnion(wxNullPen));
}
