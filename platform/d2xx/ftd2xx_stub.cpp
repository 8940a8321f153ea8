// TEMPORARY until the backends land: no device is ever found.
#include "platform/d2xx/ftd2xx.h"
FT_STATUS FT_CreateDeviceInfoList(LPDWORD n) { if (n) *n = 0; return FT_OK; }
FT_STATUS FT_Open(int, FT_HANDLE* h) { if (h) *h = nullptr; return FT_DEVICE_NOT_FOUND; }
FT_STATUS FT_Close(FT_HANDLE) { return FT_INVALID_HANDLE; }
FT_STATUS FT_ResetDevice(FT_HANDLE) { return FT_INVALID_HANDLE; }
FT_STATUS FT_SetLatencyTimer(FT_HANDLE, UCHAR) { return FT_INVALID_HANDLE; }
FT_STATUS FT_SetBitMode(FT_HANDLE, UCHAR, UCHAR) { return FT_INVALID_HANDLE; }
FT_STATUS FT_GetQueueStatus(FT_HANDLE, DWORD* n) { if (n) *n = 0; return FT_INVALID_HANDLE; }
FT_STATUS FT_Write(FT_HANDLE, LPVOID, DWORD, LPDWORD w) { if (w) *w = 0; return FT_INVALID_HANDLE; }
FT_STATUS FT_Read(FT_HANDLE, LPVOID, DWORD, LPDWORD r) { if (r) *r = 0; return FT_INVALID_HANDLE; }
namespace sim { void Reset() {} }
