// The two implementations behind the D2XX-shaped calls. Only platform/d2xx and
// its tests see this header.
#pragma once

#include "platform/d2xx/ftd2xx.h"

namespace d2xx {

class Backend {
public:
    virtual ~Backend() = default;
    virtual FT_STATUS CreateDeviceInfoList(DWORD* numDevices) = 0;
    virtual FT_STATUS Open(int deviceNumber, FT_HANDLE* handle) = 0;
    virtual FT_STATUS Close(FT_HANDLE handle) = 0;
    virtual FT_STATUS ResetDevice(FT_HANDLE handle) = 0;
    virtual FT_STATUS SetLatencyTimer(FT_HANDLE handle, UCHAR latencyMs) = 0;
    virtual FT_STATUS SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode) = 0;
    virtual FT_STATUS GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) = 0;
    virtual FT_STATUS Write(FT_HANDLE handle, const uint8_t* data, DWORD count, DWORD* written) = 0;
    virtual FT_STATUS Read(FT_HANDLE handle, uint8_t* data, DWORD count, DWORD* returned) = 0;
    virtual void Wait(DWORD milliseconds) = 0;
};

Backend& LibFtdiBackend();
Backend& SimulatedBackend();

// True when KORVA_USB selects the simulated board; decided on the first call
// and kept for the life of the process.
bool UsingSimulatedBoard();

} // namespace d2xx
