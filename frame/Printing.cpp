// Printing, print preview and screenshots of plot window 1; the about box.
#include "frame/Printing.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/print.h>

#include "frame/App.h"
#include "frame/MainFrame.h"
#include "platform/mathplot/mathplot.h"

namespace {

const wxSize kScreenshotSize(500, 500);
const char* const kScreenshotTypes =
    "BMP image (*.bmp) | *.bmp|JPEG image (*.jpg) | *.jpeg;*.jpg|PNG image (*.png) | *.png";

// The image format follows the name's extension alone; whatever is not JPEG or
// PNG is written as BMP, under the name as chosen.
wxBitmapType ScreenshotType(const wxString& path)
{
    wxString ext;
    wxFileName::SplitPath(path, nullptr, nullptr, &ext);
    ext.MakeLower();
    if (ext == "jpeg" || ext == "jpg")
        return wxBITMAP_TYPE_JPEG;
    if (ext == "png")
        return wxBITMAP_TYPE_PNG;
    return wxBITMAP_TYPE_BMP;
}

// Takes the toolkit's log while it lives, keeping from the first error the
// system's own words for it (no such folder, disk full, ...).
class cSystemReason : public wxLog {
public:
    cSystemReason() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~cSystemReason() override { wxLog::SetActiveTarget(m_previous); }
    cSystemReason(const cSystemReason&) = delete;
    cSystemReason& operator=(const cSystemReason&) = delete;

    const wxString& Reason() const { return m_reason; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo& info) override
    {
        wxUIntPtr code = 0;
        if (level <= wxLOG_Error && m_reason.empty() && info.GetNumValue(wxLOG_KEY_SYS_ERROR_CODE, &code))
            m_reason = wxSysErrorMsgStr(static_cast<unsigned long>(code));
    }

private:
    wxLog* m_previous;
    wxString m_reason;
};

} // namespace

wxPreviewFrame* OpenPlotPreview(wxPrintPreview* preview, wxWindow* parent)
{
    if (!preview->IsOk()) {
        delete preview;
        wxMessageBox(_("The print preview could not be set up.\nPerhaps no printer is configured."),
                     "Info", wxOK | wxICON_ERROR, parent);
        return nullptr;
    }
    auto* frame = new wxPreviewFrame(preview, parent, "Print Plot", wxPoint(100, 100), wxSize(600, 650),
                                     wxDEFAULT_FRAME_STYLE, "frame");
    frame->Centre(wxBOTH);
    frame->Initialize();
    // The bar greys "Previous", "Next" and the zoom buttons where they can do
    // nothing, from update events.
    AskForUpdateEvents(frame->GetControlBar());
    // Under GTK the control bar may need more width than the frame was given; a
    // frame smaller than its content would be drawn squeezed, so it grows and
    // is centred again.
    const int decorWidth = frame->GetSize().x - frame->GetClientSize().x;
    const int barWidth = frame->GetControlBar()->GetBestSize().x + decorWidth;
    if (barWidth > frame->GetSize().x) {
        frame->SetSize(barWidth, frame->GetSize().y);
        frame->Centre(wxBOTH);
    }
    frame->Show();
    return frame;
}

void cMainFrame::OnPlotAbout(wxCommandEvent&)
{
    wxMessageBox("KORVA radiation sensor by Quenvale", "Message", wxOK | wxCENTRE, nullptr);
}

void cMainFrame::OnPlotPrint(wxCommandEvent&)
{
    wxPrinter printer;
    mpPrintout printout(m_plotWindow1, "Plot print");
    // The toolkit reports its own print errors; a cancelled dialog prints nothing.
    printer.Print(this, &printout, true);
}

void cMainFrame::OnPlotPrintPreview(wxCommandEvent&)
{
    // The preview frame owns the preview and both printouts once it exists.
    OpenPlotPreview(new wxPrintPreview(new mpPrintout(m_plotWindow1, "wxMathPlot print output"),
                                       new mpPrintout(m_plotWindow1, "wxMathPlot print output")),
                    this);
}

void cMainFrame::OnPlotSaveScreenshot(wxCommandEvent&)
{
    wxFileDialog dialog(this, _("Save a screenshot"), wxEmptyString, wxEmptyString, kScreenshotTypes,
                        wxFD_SAVE, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();

    bool saved = false;
    wxString reason;
    {
        // One clear message below instead of the image writer's own log lines.
        cSystemReason failure;
        saved = m_plotWindow1->SaveScreenshot(path, ScreenshotType(path), kScreenshotSize, false);
        reason = failure.Reason();
    }
    if (saved)
        return;
    wxString message = wxString::Format(_("The screenshot could not be saved to\n%s"), path);
    if (!reason.empty())
        message += ": " + reason;
    wxMessageBox(message, "Info", wxOK | wxICON_ERROR, this);
}
