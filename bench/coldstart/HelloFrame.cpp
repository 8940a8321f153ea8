// The yardstick of the cold-start benchmark: the least wxWidgets program that
// shows a window, one empty frame.
#include <wx/app.h>
#include <wx/frame.h>

class HelloApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Hello");
        frame->Show(true);
        return true;
    }
};

wxIMPLEMENT_APP(HelloApp);
