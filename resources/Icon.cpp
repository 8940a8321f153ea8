#include "resources/Icon.h"

#include <cmath>
#include <wx/bitmap.h>
#include <wx/image.h>

namespace {

// "qvlogo16": 55 x 34, 32 bits per pixel. A dark blue badge with a light ring
// standing for the sensor die, drawn at run time so no image file has to ship.
wxIcon MakeQvLogo()
{
    const int w = 55, h = 34;
    wxImage image(w, h);
    image.InitAlpha();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = x - w / 2.0 + 0.5, dy = y - h / 2.0 + 0.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            unsigned char red = 16, green = 48, blue = 112;
            if (r > 9.0 && r < 13.0) { red = 230; green = 200; blue = 40; }
            else if (r <= 4.0)       { red = 230; green = 230; blue = 240; }
            image.SetRGB(x, y, red, green, blue);
            image.SetAlpha(x, y, 255);
        }
    }
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

} // namespace

wxIcon LoadIconResource(const wxString& name)
{
    if (name.IsSameAs("qvlogo16", false))
        return MakeQvLogo();
    return wxIcon();
}
