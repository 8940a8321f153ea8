// Process entry: the toolkit's application macro supplies main(), the factory and
// the check that the toolkit and the program were built with the same options.
#include "frame/App.h"

wxIMPLEMENT_APP(cApp);
