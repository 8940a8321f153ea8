#pragma once
#include <wx/app.h>

class wxWindow;

class cApp : public wxApp {
public:
    ~cApp() override = default;
    bool OnInit() override;
};

// Settings for the program's main loop, made once before the main frame:
// - Every plot paint allocates and frees a few megabytes of the toolkit's
//   temporary buffers (stroke polygons, masks). By default glibc gives the top
//   of its heap back to the system, or serves such buffers from fresh mappings,
//   whenever enough of it is free, and the next paint faults the same pages in
//   again, a hundred and more on every tick. A higher trim threshold and a
//   fixed mmap threshold keep them in the heap.
// - Idle and UI-update events go only to windows that ask for them. By default
//   the toolkit sends both to each of the thousand-odd windows of the program
//   (the never-shown secondary windows included) every time the loop falls
//   idle, though none of them handles either; the toolkit's own idle work for
//   each window is done all the same.
void SetLoopDefaults();

// Under those defaults, `window` and every window below it ask for UI-update
// events again: for windows of the toolkit's own that keep their controls'
// state through them, such as the print preview's button bar.
void AskForUpdateEvents(wxWindow* window);

// Settings the toolkit reads from the environment when it starts; call before
// it starts. A setting the user has made keeps its value.
void SetToolkitDefaults();
