// Process entry. The toolkit's application macro supplies the factory and the
// check that the toolkit and the program were built with the same options.
#include "frame/App.h"

#include <wx/init.h>

wxIMPLEMENT_APP_NO_MAIN(cApp);

int main(int argc, char** argv)
{
    SetToolkitDefaults();
    return wxEntry(argc, argv);
}
