// Dispatch of the D2XX-shaped calls to the backend chosen once per process.
#include "platform/d2xx/ftd2xx.h"

#include <cstdlib>
#include <cstring>

#include "platform/d2xx/Backend.h"

namespace d2xx {

bool UsingSimulatedBoard()
{
    static const bool simulated = [] {
        const char* choice = std::getenv("KORVA_USB");
        return choice != nullptr && std::strcmp(choice, "simulated") == 0;
    }();
    return simulated;
}

namespace {

Backend& Active()
{
    static Backend& backend = UsingSimulatedBoard() ? SimulatedBackend() : LibFtdiBackend();
    return backend;
}

} // namespace
} // namespace d2xx

FT_STATUS FT_CreateDeviceInfoList(LPDWORD numDevices)
{
    if (numDevices == nullptr)
        return FT_INVALID_PARAMETER;
    return d2xx::Active().CreateDeviceInfoList(numDevices);
}

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle)
{
    if (handle == nullptr)
        return FT_INVALID_PARAMETER;
    *handle = nullptr;
    return d2xx::Active().Open(deviceNumber, handle);
}

FT_STATUS FT_Close(FT_HANDLE handle)
{
    return d2xx::Active().Close(handle);
}

FT_STATUS FT_ResetDevice(FT_HANDLE handle)
{
    return d2xx::Active().ResetDevice(handle);
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, UCHAR latencyMs)
{
    return d2xx::Active().SetLatencyTimer(handle, latencyMs);
}

FT_STATUS FT_SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode)
{
    return d2xx::Active().SetBitMode(handle, mask, mode);
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes)
{
    if (rxBytes == nullptr)
        return FT_INVALID_PARAMETER;
    *rxBytes = 0;
    return d2xx::Active().GetQueueStatus(handle, rxBytes);
}

FT_STATUS FT_Write(FT_HANDLE handle, LPVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten)
{
    if (bytesWritten == nullptr || (buffer == nullptr && bytesToWrite != 0))
        return FT_INVALID_PARAMETER;
    *bytesWritten = 0;
    return d2xx::Active().Write(handle, static_cast<const uint8_t*>(buffer), bytesToWrite, bytesWritten);
}

FT_STATUS FT_Read(FT_HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesReturned)
{
    if (bytesReturned == nullptr || (buffer == nullptr && bytesToRead != 0))
        return FT_INVALID_PARAMETER;
    *bytesReturned = 0;
    return d2xx::Active().Read(handle, static_cast<uint8_t*>(buffer), bytesToRead, bytesReturned);
}

void FT_Wait(DWORD milliseconds)
{
    d2xx::Active().Wait(milliseconds);
}
