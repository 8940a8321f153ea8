#pragma once
#include <wx/app.h>

class cApp : public wxApp {
public:
    ~cApp() override = default;
    bool OnInit() override;
};
