/*
 * Builds the application's menu bar: a File menu, and a Factory menu whose last item opens a
 * "Generate compensation" submenu. Labels and help texts go through wxGetTranslation while the bar
 * is built, so the language must be set before this runs. The bar is returned unowned until a
 * frame takes it.
 */
#include "layouts/Ids.h"
#include "layouts/Layouts.h"

#include <wx/intl.h>

wxMenuBar* CreateMenuBar()
{
    auto* bar = new wxMenuBar();

    auto* fileMenu = new wxMenu(0);
    // The text after the tab becomes the item's accelerator. Because it lies inside the translated
    // string, a translation can change the shortcut.
    fileMenu->Append(ID_MENU_LOAD_COMPENSATION, wxGetTranslation("Load compensation\tAlt-l"),
                     wxGetTranslation("Load compensation file"), wxITEM_NORMAL);
    fileMenu->Append(ID_MENU_EXIT, wxGetTranslation("&Exit\tAlt-x"),
                     wxGetTranslation("Beendet die Anwendung"), wxITEM_NORMAL);
    bar->Append(fileMenu, wxGetTranslation("&File"));

    // Empty help texts go in untranslated: the lookup of "" would return the catalogue header.
    auto* factoryMenu = new wxMenu(0);
    factoryMenu->Append(ID_MENU_VALIDATE_SAMPLE, wxGetTranslation("Validate sample"), wxString(), wxITEM_NORMAL);
    factoryMenu->Append(ID_MENU_VALIDATE_RTC, wxGetTranslation("Validate RTC"), wxString(), wxITEM_NORMAL);
    factoryMenu->Append(ID_MENU_VALIDATE_TC, wxGetTranslation("Validate TC"), wxString(), wxITEM_NORMAL);
    factoryMenu->Append(ID_MENU_SET_POPULATION, wxGetTranslation("Set Population"), wxString(), wxITEM_NORMAL);

    auto* generateMenu = new wxMenu(0);
    generateMenu->Append(ID_MENU_GENERATE_SINGLE, wxGetTranslation("Generate single file"), wxString(), wxITEM_NORMAL);
    generateMenu->Append(ID_MENU_GENERATE_LOT, wxGetTranslation("Generate LOT"), wxString(), wxITEM_NORMAL);
    generateMenu->Append(ID_MENU_GENERATE_ALL, wxGetTranslation("Generate all files"), wxString(), wxITEM_NORMAL);
    // This Append overload takes a submenu, and factoryMenu takes ownership of generateMenu, so
    // the submenu must not be freed on its own.
    factoryMenu->Append(ID_MENU_GENERATE, wxGetTranslation("Generate compensation"), generateMenu, wxString());

    // Once appended, the menus belong to the bar.
    bar->Append(factoryMenu, wxGetTranslation("Factory"));
    return bar;
}
