// The plot's texts put down through mpDrawText show exactly the pixels the
// dc's own DrawText shows, on every kind of canvas the plot draws on.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/wx.h>

#include "platform/mathplot/mathplot.h"

namespace {

const wxSize kCanvas(260, 120);

struct Canvas {
    const char* name;
    double scale;      // user scale, as a print preview draws
    wxPoint origin;    // logical origin, as a printed page's margin sets
    int background;    // wxSOLID or wxTRANSPARENT text background
};

struct Ink {
    const char* name;
    wxFont font;
    wxColour text, paper;
};

wxImage Draw(const Canvas& canvas, const Ink& ink, const wxString& text, bool throughKit)
{
    wxBitmap bitmap(kCanvas);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(ink.paper));
        dc.Clear();
        // Something under the text, so blending with it shows.
        dc.SetPen(wxPen(*wxBLUE, 3));
        dc.DrawLine(0, 0, kCanvas.x, kCanvas.y);
        dc.SetUserScale(canvas.scale, canvas.scale);
        dc.SetLogicalOrigin(canvas.origin.x, canvas.origin.y);
        dc.SetFont(ink.font);
        dc.SetTextForeground(ink.text);
        dc.SetTextBackground(*wxGREEN);
        dc.SetBackgroundMode(canvas.background);
        for (const wxPoint& at : {wxPoint(3, 4), wxPoint(40, 57), wxPoint(-10, 90)}) {
            if (throughKit)
                mpDrawText(dc, text, at.x, at.y);
            else
                dc.DrawText(text, at.x, at.y);
        }
    }
    return bitmap.ConvertToImage();
}

size_t Differing(const wxImage& a, const wxImage& b)
{
    const size_t bytes = static_cast<size_t>(kCanvas.x) * kCanvas.y * 3;
    size_t differing = 0;
    for (size_t i = 0; i < bytes; ++i)
        differing += a.GetData()[i] != b.GetData()[i];
    return differing;
}

} // namespace

TEST(PlotText, SamePixelsAsTheDcsOwnText)
{
    const Canvas canvases[] = {
        {"window size", 1.0, wxPoint(0, 0), wxTRANSPARENT},
        {"preview scale", 0.7, wxPoint(0, 0), wxTRANSPARENT},
        {"page margin", 1.0, wxPoint(-12, -5), wxTRANSPARENT},
        {"solid text background", 1.0, wxPoint(0, 0), wxSOLID},
    };
    const Ink inks[] = {
        {"axis font, white on black", wxFont(11, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL),
         *wxWHITE, *wxBLACK},
        {"default font, black on white", *wxNORMAL_FONT, *wxBLACK, *wxWHITE},
        {"bold, grey on dark red", wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD),
         wxColour(96, 96, 96), wxColour(80, 0, 0)},
        {"underlined, translucent", wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, true),
         wxColour(255, 200, 0, 128), *wxBLACK},
    };
    const wxString texts[] = {"45012.00", "Hz", "Reference 1 - Sensor 1", "x = 12\ny = 3.50",
                              wxString::FromUTF8("25 \xC2\xB0" "C"), ""};
    for (const Canvas& canvas : canvases) {
        for (const Ink& ink : inks) {
            const wxImage blank = Draw(canvas, ink, "", false);
            for (const wxString& text : texts) {
                SCOPED_TRACE(testing::Message() << canvas.name << ", " << ink.name << ", \"" << text << "\"");
                const wxImage expected = Draw(canvas, ink, text, false);
                const wxImage got = Draw(canvas, ink, text, true);
                EXPECT_EQ(Differing(expected, got), 0u);
                if (!text.empty()) {
                    EXPECT_GT(Differing(expected, blank), 0u) << "the text shows";
                }
            }
        }
    }
}

// The toolkit scales its texts by the screen's font resolution (a desktop's
// font scaling); the comparison above runs again in a process whose screen
// has 1.5 times the usual resolution.
TEST(PlotText, SamePixelsAtAScaledFontResolution)
{
    if (std::getenv("GDK_DPI_SCALE"))
        GTEST_SKIP() << "this process is the scaled one";
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    const std::string command = std::string("GDK_DPI_SCALE=1.5 '") + self +
                                "' --gtest_filter=PlotText.SamePixelsAsTheDcsOwnText > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "run it with GDK_DPI_SCALE=1.5 to see the differences";
}
