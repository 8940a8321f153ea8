// Print preview of the plots.
#pragma once

class wxPreviewFrame;
class wxPrintPreview;
class wxWindow;

// Opens the preview frame of `preview` over `parent` and returns it. A preview
// the toolkit could not set up (no printer, for example) would only show a
// broken frame: the technician is told instead, the preview is freed with its
// printouts, and the result is null.
wxPreviewFrame* OpenPlotPreview(wxPrintPreview* preview, wxWindow* parent);
