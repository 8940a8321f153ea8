// Grid lines put down from one rendered line cover the same pixels, with the
// same colour, as the toolkit's own stroke of every line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/wx.h>

#include "platform/mathplot/mathplot.h"

namespace {

const wxSize kCanvas(240, 180);

struct Grid {
    std::vector<int> xs, ys;   // positions of the vertical and of the horizontal lines
};

wxImage Draw(const wxPen& pen, const Grid& grid, bool stamped, mpGridStamp& vStamp, mpGridStamp& hStamp)
{
    wxBitmap bitmap(kCanvas);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        // A line drawn first must show through where the grid crosses it.
        dc.SetPen(wxPen(*wxRED, 2));
        dc.DrawLine(0, 0, kCanvas.x, kCanvas.y);
        if (stamped) {
            mpDrawGridLines(dc, pen, true, grid.xs, 10, 170, vStamp);
            mpDrawGridLines(dc, pen, false, grid.ys, 170, 10, hStamp);   // ends given either way round
        } else {
            dc.SetPen(pen);
            for (int x : grid.xs)
                dc.DrawLine(x, 10, x, 170);
            for (int y : grid.ys)
                dc.DrawLine(10, y, 170, y);
        }
    }
    return bitmap.ConvertToImage();
}

} // namespace

TEST(PlotGrid, StampedLinesMatchTheToolkitsStrokes)
{
    const wxPen pens[] = {wxPen(wxColour(96, 96, 96), 1, wxPENSTYLE_DOT), wxPen(*wxWHITE, 1, wxPENSTYLE_DOT),
                          wxPen(*wxGREEN, 2, wxPENSTYLE_SHORT_DASH), wxPen(*wxBLUE, 1, wxPENSTYLE_SOLID)};
    // Lines at the canvas edge, beside each other and past the canvas.
    const Grid grids[] = {{{0, 20, 21, 100, 239}, {0, 50, 51, 179}}, {{-3, 250}, {-5, 200}}, {{}, {90}}};
    for (const wxPen& pen : pens) {
        mpGridStamp vStamp, hStamp;
        for (const Grid& grid : grids) {
            SCOPED_TRACE(testing::Message() << "pen style " << pen.GetStyle() << " width " << pen.GetWidth()
                                            << ", " << grid.xs.size() << " vertical lines");
            mpGridStamp unused1, unused2;
            const wxImage expected = Draw(pen, grid, false, unused1, unused2);
            const wxImage got = Draw(pen, grid, true, vStamp, hStamp);
            const size_t bytes = static_cast<size_t>(kCanvas.x) * kCanvas.y * 3;
            int largest = 0;
            size_t inked = 0;
            for (size_t i = 0; i < bytes; ++i) {
                largest = std::max(largest, std::abs(expected.GetData()[i] - got.GetData()[i]));
                inked += expected.GetData()[i] != 0;
            }
            // Edge coverage may round a level or two apart; nothing an eye sees.
            EXPECT_LE(largest, 2);
            EXPECT_GT(inked, 0u);
        }
    }
}

// The stamp follows the pen: a new colour or length is rendered afresh.
TEST(PlotGrid, StampFollowsPenAndLength)
{
    mpGridStamp stamp;
    const Grid grid{{30, 60}, {}};
    for (const wxColour& colour : {*wxWHITE, *wxRED}) {
        const wxPen pen(colour, 1, wxPENSTYLE_DOT);
        mpGridStamp unused1, unused2, h;
        const wxImage expected = Draw(pen, grid, false, unused1, unused2);
        const wxImage got = Draw(pen, grid, true, stamp, h);
        int largest = 0;
        for (size_t i = 0; i < static_cast<size_t>(kCanvas.x) * kCanvas.y * 3; ++i)
            largest = std::max(largest, std::abs(expected.GetData()[i] - got.GetData()[i]));
        EXPECT_LE(largest, 2) << colour.GetAsString().utf8_string();
    }
    // A printer-like DC with a scale strokes every line itself and leaves the stamp alone.
    wxBitmap bitmap(kCanvas);
    wxMemoryDC dc(bitmap);
    dc.SetUserScale(2.0, 2.0);
    mpDrawGridLines(dc, wxPen(*wxWHITE, 1, wxPENSTYLE_DOT), true, {10}, 0, 50, stamp);
    EXPECT_EQ(stamp.length, 160);
}
