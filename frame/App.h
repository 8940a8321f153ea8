#pragma once
#include <wx/app.h>

class cApp : public wxApp {
public:
    ~cApp() override = default;
    bool OnInit() override;
};

// Settings the toolkit reads from the environment when it starts; call before
// it starts. A setting the user has made keeps its value.
void SetToolkitDefaults();
