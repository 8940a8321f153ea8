// Our D2XX-shaped interface to the FTDI chip. The driver calls these exactly as
// it would call the vendor library; the backend behind them is chosen once per
// process from KORVA_USB: "simulated" selects the simulated board, anything else
// (or unset) the libftdi1 backend for a real board.
#pragma once

#include <cstdint>

typedef void*    FT_HANDLE;
typedef uint32_t FT_STATUS;
typedef uint32_t DWORD;
typedef uint8_t  UCHAR;
typedef void*    LPVOID;
typedef DWORD*   LPDWORD;

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18,
};

enum : UCHAR {
    FT_BITMODE_RESET = 0x00,
    FT_BITMODE_MPSSE = 0x02,
};

FT_STATUS FT_CreateDeviceInfoList(LPDWORD numDevices);
FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle);
FT_STATUS FT_Close(FT_HANDLE handle);
FT_STATUS FT_ResetDevice(FT_HANDLE handle);
FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, UCHAR latencyMs);
FT_STATUS FT_SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode);
FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes);
FT_STATUS FT_Write(FT_HANDLE handle, LPVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten);
// Returns fewer bytes than asked (with FT_OK) when the read time-out of the
// backend runs out first, as the vendor library does with a time-out set.
FT_STATUS FT_Read(FT_HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesReturned);

// Not a vendor call: the waits of the controller protocol go through here, so
// that on the simulated board they pass in simulated time instead of holding
// the thread. On a real board it sleeps.
void FT_Wait(DWORD milliseconds);
