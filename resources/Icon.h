#pragma once
#include <wx/icon.h>
#include <wx/string.h>

// The program's embedded icons, looked up by resource name (case does not matter).
// An unknown name gives an invalid icon.
wxIcon LoadIconResource(const wxString& name);
