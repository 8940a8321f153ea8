// Printing, print preview, screenshots and the about box of the plot windows.
#include "tests/support/FileBytes.h"
#include "tests/support/GuiTest.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <memory>
#include <unistd.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gtk/print.h>
#include <wx/msgdlg.h>
#include <wx/print.h>

#include "frame/Printing.h"
#include "platform/mathplot/mathplot.h"

namespace {

// Notes what each modal dialog asked for, then lets the fixture's hook answer it.
class DialogRecorder : public wxModalDialogHook {
public:
    struct Seen {
        std::string message, caption, wildcard, directory, filename, name;
        long style = 0;
    };
    std::vector<Seen> seen;

protected:
    int Enter(wxDialog* dialog) override
    {
        Seen s;
        s.name = dialog->GetName().ToStdString();
        if (auto* file = dynamic_cast<wxFileDialog*>(dialog)) {
            s.message = file->GetMessage().ToStdString();
            s.wildcard = file->GetWildcard().ToStdString();
            s.directory = file->GetDirectory().ToStdString();
            s.filename = file->GetFilename().ToStdString();
            s.style = file->GetWindowStyle();
        } else if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            s.message = box->GetMessage().ToStdString();
            s.caption = box->GetCaption().ToStdString();
            s.style = box->GetMessageDialogStyle();
        } else {
            s.caption = dialog->GetTitle().ToStdString();
        }
        seen.push_back(s);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

std::string RunTool(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, pipe))
            out.append(buf, n);
        pclose(pipe);
    }
    return out;
}

bool IsCurveGreen(const wxImage& image, int x, int y)
{
    return image.GetGreen(x, y) > 160 && image.GetRed(x, y) < 90 && image.GetBlue(x, y) < 90;
}

bool IsBlack(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) < 16 && image.GetGreen(x, y) < 16 && image.GetBlue(x, y) < 16;
}

// The legend's line sample is green too, at the top of the plot; only the
// curve reaches into the lower half of the plot's black background.
struct PageLook {
    int black = 0, curve = 0;
};

PageLook Look(const wxImage& image)
{
    PageLook look;
    int top = image.GetHeight(), bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (IsBlack(image, x, y)) {
                ++look.black;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    for (int y = (top + bottom) / 2; y <= bottom; ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            look.curve += IsCurveGreen(image, x, y);
    return look;
}

// A printout drawn on a white sheet of memory, as a printer would get it.
wxImage RenderOnSheet(wxPrintout* printout)
{
    const wxSize sheet(850, 1100);
    wxBitmap page(sheet);
    {
        wxMemoryDC dc(page);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        printout->SetDC(&dc);
        printout->SetPPIScreen(96, 96);
        printout->SetPPIPrinter(96, 96);
        printout->SetPageSizePixels(sheet.x, sheet.y);
        printout->SetPaperRectPixels(wxRect(wxPoint(0, 0), sheet));
        EXPECT_TRUE(printout->OnPrintPage(1));
        printout->SetDC(nullptr);
    }
    return page.ConvertToImage();
}

// GTK prints to its file printer only through its own dialog (printing without
// the dialog skips virtual printers), so the tests answer that dialog themselves,
// with print data that preselect the file printer and name the file.
void PrintToPdf(wxPrintData& data, const std::string& pdf)
{
    data.SetPrinterName("Print to File");
    GtkPrintSettings* settings = static_cast<wxGtkPrintNativeData*>(data.GetNativeData())->GetPrintConfig();
    std::unique_ptr<gchar, decltype(&g_free)> uri(g_filename_to_uri(pdf.c_str(), nullptr, nullptr), g_free);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
}

// A print dialog starts from the print data above, as if the technician had
// chosen the file printer and the file in it.
class PdfPrinterChoice : public wxModalDialogHook {
public:
    explicit PdfPrinterChoice(std::string pdf) : m_pdf(std::move(pdf)) {}

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* print = dynamic_cast<wxPrintDialogBase*>(dialog))
            PrintToPdf(print->GetPrintDialogData().GetPrintData(), m_pdf);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::string m_pdf;
};

// Confirms GTK's print dialog once it shows a virtual (file) printer selected.
struct PrintDialogDriver {
    int polls = 0;
    bool confirmed = false;

    static gboolean Poll(gpointer data)
    {
        auto* self = static_cast<PrintDialogDriver*>(data);
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) {
            if (!GTK_IS_PRINT_UNIX_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data)))
                continue;
            auto* dialog = GTK_PRINT_UNIX_DIALOG(w->data);
            GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
            if (printer && gtk_printer_is_virtual(printer)) {
                self->confirmed = true;
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
            } else if (++self->polls > 200) {
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);   // never wait for a human
            }
        }
        g_list_free(windows);
        return G_SOURCE_CONTINUE;
    }
};

std::vector<wxPreviewFrame*> PreviewFrames()
{
    std::vector<wxPreviewFrame*> frames;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* preview = dynamic_cast<wxPreviewFrame*>(w))
            if (!preview->IsBeingDeleted())
                frames.push_back(preview);
    return frames;
}

class PrintingTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        recorder.Register();
        char pattern[] = "/tmp/korva_print_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;

        // Window 1 gets a rising curve; window 2 stays empty, so a green pixel
        // anywhere can only come from window 1.
        g_plotDiff1X = {0, 1, 2, 3, 4, 5};
        g_plotDiff1Y = {10, 30, 20, 50, 40, 60};
        g_layerDiff1->SetData(g_plotDiff1X, g_plotDiff1Y);
        frame->PlotWindow1()->Fit();
    }

    void TearDown() override
    {
        for (wxPreviewFrame* preview : PreviewFrames())
            preview->Close(true);
        wxTheApp->ProcessIdle();
        recorder.Unregister();
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
        FrameTest::TearDown();
    }

    void Choose(wxFrame* plotFrame, int id) { plotFrame->ProcessCommand(id); }

    std::string Path(const std::string& name) { return dir + "/" + name; }

    // Runs `print` with GTK's print dialog let through and answered; true when
    // the dialog was confirmed with the file printer.
    bool ThroughThePrintDialog(const std::function<void()>& print)
    {
        // Only the file printer: a print server that is not there would only add delay and noise.
        g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
        PrintDialogDriver driver;
        const guint source = g_timeout_add(25, &PrintDialogDriver::Poll, &driver);
        dialogs.answer = wxID_NONE;
        print();
        g_source_remove(source);
        dialogs.answer = wxID_OK;
        return driver.confirmed;
    }

    // The PDF the file printer writes: one page with the plot's black background
    // and window 1's green curve.
    void ExpectOnePageShowingTheCurve(const std::string& pdf)
    {
        for (int i = 0; i < 100 && RunTool("pdfinfo " + pdf).find("Pages:") == std::string::npos; ++i) {
            wxTheApp->Yield(true);
            usleep(20000);
        }
        ASSERT_EQ(FileStart(pdf, 5), "%PDF-");
        const std::string info = RunTool("pdfinfo " + pdf);
        const size_t pages = info.find("Pages:");
        ASSERT_NE(pages, std::string::npos) << info;
        EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;

        ASSERT_EQ(RunTool("pdftoppm -r 100 -png -singlefile " + pdf + " " + Path("page")), "");
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        wxImage page;
        ASSERT_TRUE(page.LoadFile(Path("page.png"), wxBITMAP_TYPE_PNG));
        const PageLook look = Look(page);
        EXPECT_GT(look.black, page.GetWidth() * page.GetHeight() / 5) << "the plot's background";
        EXPECT_GT(look.curve, 40) << "the curve";
    }

    DialogRecorder recorder;
    std::string dir;
};

} // namespace

TEST_F(PrintingTest, PrintAsksThroughThePrintDialogAndPrintsNothingWhenCancelled)
{
    dialogs.answer = wxID_CANCEL;
    Choose(frame->PlotFrame1(), ID_PLOT_PRINT);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].caption, "Print");
    EXPECT_TRUE(log->errors.empty());
    EXPECT_TRUE(wxDir(dir).IsOpened());
    EXPECT_FALSE(wxDir(dir).HasFiles());
}

TEST_F(PrintingTest, PlotWindowOnePrintsThroughTheToolkitToAOnePagePdfShowingTheCurve)
{
    const std::string pdf = Path("plot.pdf");
    wxPrintDialogData dialogData;
    PrintToPdf(dialogData.GetPrintData(), pdf);
    bool printed = false;
    ASSERT_TRUE(ThroughThePrintDialog([&] {
        wxPrinter printer(&dialogData);
        mpPrintout printout(frame->PlotWindow1(), "Plot print");
        printed = printer.Print(frame, &printout, true);
    }));
    EXPECT_TRUE(printed) << wxPrinter::GetLastError();
    ExpectOnePageShowingTheCurve(pdf);
    EXPECT_TRUE(log->errors.empty());
}

// The handler of "&Print..." with its own printer and printout; the file printer
// is chosen in the dialog.
TEST_F(PrintingTest, PrintMenuItemPrintsPlotWindowOneToTheChosenPrinter)
{
    const std::string pdf = Path("menu.pdf");
    PdfPrinterChoice choice(pdf);
    choice.Register();
    const bool confirmed = ThroughThePrintDialog([&] { Choose(frame->PlotFrame1(), ID_PLOT_PRINT); });
    choice.Unregister();
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(wxPrinter::GetLastError(), wxPRINTER_NO_ERROR);
    ExpectOnePageShowingTheCurve(pdf);
    EXPECT_TRUE(log->errors.empty());
}

TEST_F(PrintingTest, PreviewFrameShowsBothPrintoutsOfWindowOneCentredOnTheMainWindow)
{
    Choose(frame->PlotFrame1(), ID_PLOT_PRINT_PREVIEW);

    const auto previews = PreviewFrames();
    ASSERT_EQ(previews.size(), 1u);
    wxPreviewFrame* preview = previews[0];
    EXPECT_EQ(preview->GetTitle(), "Print Plot");
    EXPECT_EQ(preview->GetName(), "frame");
    EXPECT_EQ(preview->GetParent(), frame);
    // The given size is the least: GTK's control bar may ask for more width.
    EXPECT_GE(preview->GetSize().x, 600);
    EXPECT_EQ(preview->GetSize().y, 650);
    EXPECT_TRUE(preview->IsShown());
    const wxRect main = frame->GetScreenRect(), own = preview->GetScreenRect();
    EXPECT_NEAR(own.x + own.width / 2, main.x + main.width / 2, 1);
    EXPECT_NEAR(own.y + own.height / 2, main.y + main.height / 2, 1);

    wxPrintPreviewBase* shown = preview->GetControlBar() ? preview->GetControlBar()->GetPrintPreview() : nullptr;
    ASSERT_NE(shown, nullptr);
    for (wxPrintout* printout : {shown->GetPrintout(), shown->GetPrintoutForPrinting()}) {
        ASSERT_NE(printout, nullptr);
        EXPECT_EQ(printout->GetTitle(), "wxMathPlot print output");
        EXPECT_GT(Look(RenderOnSheet(printout)).curve, 50);
    }
    EXPECT_NE(shown->GetPrintout(), shown->GetPrintoutForPrinting());
    EXPECT_TRUE(dialogs.texts.empty());
}

// GTK's button bar wants more width than the 600 pixels the frame is given: the
// frame is made as wide as the bar before it is shown, rather than left for GTK
// to squeeze the buttons (with a warning) and then grow it off centre.
TEST_F(PrintingTest, PreviewFrameIsAsWideAsItsButtonBar)
{
    Choose(frame->PlotFrame1(), ID_PLOT_PRINT_PREVIEW);
    const auto previews = PreviewFrames();
    ASSERT_EQ(previews.size(), 1u);
    wxPreviewFrame* preview = previews[0];
    wxPreviewControlBar* bar = preview->GetControlBar();
    ASSERT_NE(bar, nullptr);
    const int barWidth = bar->GetBestSize().x;
    ASSERT_GT(barWidth, 600) << "the bar fits the given width: nothing to widen";
    EXPECT_GE(preview->GetClientSize().x, barWidth) << "as shown";

    wxYield();
    EXPECT_GE(bar->GetSize().x, barWidth);
    for (wxWindow* control : bar->GetChildren()) {
        if (control->IsShown()) {
            EXPECT_LE(control->GetRect().GetRight(), bar->GetClientSize().x) << control->GetLabel();
        }
    }
    const wxRect main = frame->GetScreenRect(), own = preview->GetScreenRect();
    EXPECT_NEAR(own.x + own.width / 2, main.x + main.width / 2, 1);
}

// The bar enables its page and zoom buttons from update events, which go only
// to windows that ask for them: on a one-page preview "Previous" and "Next"
// are greyed, and each zoom button is greyed at its end of the zoom choice.
TEST_F(PrintingTest, OnePagePreviewGreysWhatItsButtonsCannotDo)
{
    Choose(frame->PlotFrame1(), ID_PLOT_PRINT_PREVIEW);
    const auto previews = PreviewFrames();
    ASSERT_EQ(previews.size(), 1u);
    wxPreviewControlBar* bar = previews[0]->GetControlBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetPrintPreview()->GetMaxPage(), 1);
    auto* zoom = dynamic_cast<wxChoice*>(bar->FindWindow(wxID_PREVIEW_ZOOM));
    ASSERT_NE(zoom, nullptr);
    auto enabled = [bar](int id) {
        wxWindow* button = bar->FindWindow(id);
        return button && button->IsEnabled();
    };

    const struct {
        const char* zoom;
        int item;
        bool zoomOut, zoomIn;
    } cases[] = {
        {"as opened", zoom->GetSelection(), true, true},
        {"smallest", 0, false, true},
        {"largest", static_cast<int>(zoom->GetCount()) - 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("zoom ") + c.zoom);
        zoom->SetSelection(c.item);
        wxTheApp->ProcessIdle();   // as the main loop does when it falls idle
        EXPECT_FALSE(enabled(wxID_PREVIEW_PREVIOUS));
        EXPECT_FALSE(enabled(wxID_PREVIEW_NEXT));
        EXPECT_EQ(enabled(wxID_PREVIEW_ZOOM_OUT), c.zoomOut);
        EXPECT_EQ(enabled(wxID_PREVIEW_ZOOM_IN), c.zoomIn);
    }
}

TEST_F(PrintingTest, APreviewTheToolkitCannotSetUpIsReportedInsteadOfShown)
{
    auto* preview = new wxPrintPreview(new mpPrintout(frame->PlotWindow1(), "wxMathPlot print output"),
                                       new mpPrintout(frame->PlotWindow1(), "wxMathPlot print output"));
    preview->SetOk(false);
    EXPECT_EQ(OpenPlotPreview(preview, frame), nullptr);
    EXPECT_TRUE(PreviewFrames().empty());
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].message,
              "The print preview could not be set up.\nPerhaps no printer is configured.");
    EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(PrintingTest, ScreenshotDialogAsksForAFileToSave)
{
    dialogs.answer = wxID_CANCEL;
    Choose(frame->PlotFrame1(), ID_PLOT_SAVE_SCREENSHOT);
    ASSERT_EQ(recorder.seen.size(), 1u);
    const auto& seen = recorder.seen[0];
    EXPECT_EQ(seen.message, "Save a screenshot");
    EXPECT_EQ(seen.wildcard,
              "BMP image (*.bmp) | *.bmp|JPEG image (*.jpg) | *.jpeg;*.jpg|PNG image (*.png) | *.png");
    EXPECT_EQ(seen.filename, "");
    EXPECT_TRUE(seen.style & wxFD_SAVE);
    EXPECT_FALSE(seen.style & wxFD_OVERWRITE_PROMPT);
    EXPECT_FALSE(wxDir(dir).HasFiles()) << "a cancelled dialog saves nothing";
}

TEST_F(PrintingTest, ScreenshotFormatFollowsTheExtensionAndTheSizeIsAlways500)
{
    const struct {
        const char* name;
        std::string magic;
        wxBitmapType type;
    } cases[] = {
        {"shot.PNG", "\x89PNG", wxBITMAP_TYPE_PNG},
        {"shot.png", "\x89PNG", wxBITMAP_TYPE_PNG},
        {"shot.Jpeg", "\xFF\xD8\xFF", wxBITMAP_TYPE_JPEG},
        {"shot.JPG", "\xFF\xD8\xFF", wxBITMAP_TYPE_JPEG},
        {"shot.bmp", "BM", wxBITMAP_TYPE_BMP},
        {"shot.gif", "BM", wxBITMAP_TYPE_BMP},
        {"shot", "BM", wxBITMAP_TYPE_BMP},
    };
    mpWindow* window = frame->PlotWindow1();
    for (const wxSize windowSize : {wxSize(180, 140), wxSize(1100, 900)}) {
        window->SetClientSize(windowSize);
        window->Fit(0.5, 4.5, 15, 55);   // a view other than the fitted one
        const wxSize before = window->GetClientSize();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(windowSize.x));
            const std::string path = Path(std::to_string(windowSize.x) + c.name);
            dialogs.filePath = path;
            Choose(frame->PlotFrame1(), ID_PLOT_SAVE_SCREENSHOT);

            EXPECT_EQ(FileStart(path, c.magic.size()), c.magic);
            wxImage image;
            ASSERT_TRUE(image.LoadFile(path, c.type));
            EXPECT_EQ(image.GetSize(), wxSize(500, 500));
            EXPECT_TRUE(IsBlack(image, 2, 2)) << "the window's background";
            EXPECT_EQ(window->GetClientSize(), before);
            EXPECT_DOUBLE_EQ(window->GetXmin(), 0.5);
            EXPECT_DOUBLE_EQ(window->GetXmax(), 4.5);
            EXPECT_DOUBLE_EQ(window->GetYmin(), 15);
            EXPECT_DOUBLE_EQ(window->GetYmax(), 55);
        }
    }
    wxArrayString written;
    wxDir::GetAllFiles(dir, &written);
    EXPECT_EQ(written.size(), 2 * std::size(cases)) << "each under exactly its chosen name";
    EXPECT_EQ(dialogs.texts, std::vector<std::string>(2 * std::size(cases), "Save a screenshot"));
}

TEST_F(PrintingTest, AScreenshotThatCannotBeWrittenIsReportedWithTheSystemsReason)
{
    // A folder where the file should go; names that lead into a folder that is
    // not there, or into a file; a disk that is always full.
    ASSERT_TRUE(wxFileName::Mkdir(Path("taken.png")));
    std::ofstream(Path("plain.txt")) << "a file";
    std::filesystem::create_symlink("missing/shot.png", Path("gone.png"));
    std::filesystem::create_symlink("plain.txt/shot.png", Path("under-file.png"));
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {Path("taken.png"), "Is a directory"},
        {Path("gone.png"), "No such file or directory"},
        {Path("under-file.png"), "Not a directory"},
        {"/dev/full", "No space left on device"},
    };
    mpWindow* window = frame->PlotWindow1();
    window->SetClientSize(wxSize(300, 200));
    window->Fit(1, 2, 3, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.path == "/dev/full" && access("/dev/full", W_OK) != 0)
            continue;   // a machine without the device
        recorder.seen.clear();
        dialogs.filePath = c.path;

        Choose(frame->PlotFrame1(), ID_PLOT_SAVE_SCREENSHOT);

        ASSERT_EQ(recorder.seen.size(), 2u);
        EXPECT_EQ(recorder.seen[1].message, "The screenshot could not be saved to\n" + c.path + ": " + c.reason);
        EXPECT_EQ(recorder.seen[1].caption, "Info");
        EXPECT_TRUE(recorder.seen[1].style & wxOK);
        EXPECT_EQ(window->GetClientSize(), wxSize(300, 200));
        EXPECT_DOUBLE_EQ(window->GetXmin(), 1);
        EXPECT_DOUBLE_EQ(window->GetXmax(), 2);
        EXPECT_DOUBLE_EQ(window->GetYmin(), 3);
        EXPECT_DOUBLE_EQ(window->GetYmax(), 4);
    }
    EXPECT_TRUE(wxDirExists(Path("taken.png")));
    EXPECT_FALSE(wxDirExists(Path("missing")));
}

TEST_F(PrintingTest, AboutShowsTheSameMessageBoxFromEitherWindow)
{
    for (wxFrame* plotFrame : {frame->PlotFrame1(), frame->PlotFrame2()})
        Choose(plotFrame, ID_PLOT_ABOUT);
    ASSERT_EQ(recorder.seen.size(), 2u);
    for (const auto& seen : recorder.seen) {
        EXPECT_EQ(seen.message, "KORVA radiation sensor by Quenvale");
        EXPECT_EQ(seen.caption, "Message");
        EXPECT_TRUE(seen.style & wxOK);
        EXPECT_TRUE(seen.style & wxCENTRE);
        EXPECT_FALSE(seen.style & (wxCANCEL | wxYES_NO));
    }
}

TEST_F(PrintingTest, WindowTwosPrintItemsDoNothing)
{
    dialogs.filePath = Path("two.png");
    for (int id : {ID_PLOT_PRINT2, ID_PLOT_PRINT_PREVIEW2, ID_PLOT_SAVE_SCREENSHOT2})
        Choose(frame->PlotFrame2(), id);
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_TRUE(PreviewFrames().empty());
    EXPECT_FALSE(wxDir(dir).HasFiles());
}
