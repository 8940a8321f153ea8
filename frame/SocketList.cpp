// The socket list: both records of socket 0 take part in every measurement.
#include "frame/SocketList.h"

#include <wx/string.h>

#include "frame/MainFrame.h"

// Formats with wxString, then converts to std::string for the combo.
std::string SocketEntryText(int tray, int carrier, int socket)
{
    return wxString::Format("Socket %d-%d-%d", tray, carrier, socket).ToStdString();
}

void cMainFrame::ListSocketsAndSerials()
{
    g_sensor[0].populated = 1;
    g_sensor[1].populated = 1;

    wxComboBox* display = GetDisplayCombo();
    display->Clear();

    int address = 0, tray = 0, carrier = 0, socket = 0;
    // Only sensor 0's address is looked up; every record gets that same tray, carrier and socket,
    // and the combo gets a single entry, selected below.
    cUsbBoard::SensorAddress(0, &address, &tray, &carrier, &socket);
    display->Append(SocketEntryText(tray, carrier, socket));
    for (int k = 0; k < kSensorCount; ++k) {
        g_sensor[k].tray = static_cast<uint8_t>(tray);
        g_sensor[k].carrier = static_cast<uint8_t>(carrier);
        g_sensor[k].socket = static_cast<uint8_t>(socket);
        g_sensor[k].socketNumber = kBoardSocketNumber;
    }
    display->SetSelection(0);

    wxListCtrl* matrix = GetDataMatrixList();
    // ClearAll drops columns as well as items, so the headings are rebuilt on each call, followed
    // by one row whose cells all read "UNKNOWN".
    matrix->ClearAll();
    for (size_t c = 0; c < kDataMatrixColumns.size(); ++c) {
        matrix->InsertColumn(static_cast<long>(c), kDataMatrixColumns[c].heading,
                             wxLIST_FORMAT_LEFT, kDataMatrixColumns[c].width);
    }
    const long row = matrix->InsertItem(0, kDataMatrixRowLabel);
    for (size_t c = 0; c < kDataMatrixColumns.size(); ++c)
        matrix->SetItem(row, static_cast<int>(c), kDataMatrixUnknownCell);
}
