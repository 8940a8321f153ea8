#include "layouts/Layouts.h"
#include "layouts/Logo.h"

#include <wx/image.h>

static_assert(sizeof(g_logoPixels) == 25200, "150 x 56 pixels, 3 bytes each");

wxBitmap GetLogoBitmap(size_t index)
{
    if (index != 0)
        return wxNullBitmap;
    // Static data: the image reads the pixels in place and never frees them;
    // the conversion below only reads them.
    wxImage image(kLogoWidth, kLogoHeight, const_cast<unsigned char*>(g_logoPixels), true);
    return wxBitmap(image, -1);
}
