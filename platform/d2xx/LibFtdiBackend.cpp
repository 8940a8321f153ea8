// The D2XX-shaped calls on a real board, through libftdi1. Devices are counted
// and numbered as the vendor library does: every interface of every FTDI chip
// on the bus is one device, chip by chip in bus order. On the board's FT2232
// alone that makes device 0 channel A and device 1 channel B; with a second
// FTDI chip plugged in the count is no longer two, and the controller refuses
// a bus on which it cannot tell which chip is the board.
#include <algorithm>
#include <chrono>
#include <climits>
#include <set>
#include <thread>
#include <vector>

#include <libftdi1/ftdi.h>
#include <libusb.h>

#include "platform/d2xx/Backend.h"

namespace d2xx {
namespace {

// Vendor and product 0 ask libftdi1 for every chip with one of FTDI's own ids.
constexpr int   kAnyFtdiVendor = 0;
constexpr int   kAnyFtdiProduct = 0;
constexpr ftdi_interface kInterfaceOf[] = {INTERFACE_A, INTERFACE_B, INTERFACE_C, INTERFACE_D};
constexpr int   kMaxInterfaces = 4;
// The vendor library waits for ever by default; a pulled cable must not hang the
// program, so reads give up after this long and report what has arrived.
constexpr auto  kReadTimeout = std::chrono::milliseconds(1000);
constexpr int   kFetchSize = 4096;

// One device as the vendor library counts it: an interface of a chip.
struct Location {
    uint8_t bus = 0;
    uint8_t address = 0;
    int     interface = 0;
};

int InterfaceCount(libusb_device* dev)
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_config_descriptor(dev, 0, &config) < 0 || config == nullptr)
        return 1;   // a chip that hides its configuration still has one interface
    const int count = std::clamp<int>(config->bNumInterfaces, 1, kMaxInterfaces);
    libusb_free_config_descriptor(config);
    return count;
}

struct Device {
    ftdi_context*        ctx = nullptr;
    std::vector<uint8_t> received;   // bytes fetched from the chip, not yet read by the caller
};

class LibFtdi final : public Backend {
public:
    FT_STATUS CreateDeviceInfoList(DWORD* numDevices) override
    {
        *numDevices = 0;
        const FT_STATUS status = Enumerate();
        *numDevices = static_cast<DWORD>(m_locations.size());
        return status;
    }

    FT_STATUS Open(int deviceNumber, FT_HANDLE* handle) override
    {
        // D2XX lets a program open by number without listing first.
        if (m_locations.empty() && Enumerate() != FT_OK)
            return FT_OTHER_ERROR;
        if (deviceNumber < 0 || deviceNumber >= static_cast<int>(m_locations.size()))
            return FT_DEVICE_NOT_FOUND;
        const Location& where = m_locations[deviceNumber];
        ftdi_context* ctx = ftdi_new();
        if (ctx == nullptr)
            return FT_INSUFFICIENT_RESOURCES;
        if (ftdi_set_interface(ctx, kInterfaceOf[where.interface]) < 0) {
            ftdi_free(ctx);
            return FT_OTHER_ERROR;
        }
        const int rc = ftdi_usb_open_bus_addr(ctx, where.bus, where.address);
        if (rc < 0) {
            ftdi_free(ctx);
            return rc == -3 ? FT_DEVICE_NOT_FOUND : FT_DEVICE_NOT_OPENED;
        }
        auto* device = new Device;
        device->ctx = ctx;
        m_devices.insert(device);
        *handle = device;
        return FT_OK;
    }

    FT_STATUS Close(FT_HANDLE handle) override
    {
        Device* device = Lookup(handle);
        if (device == nullptr)
            return FT_INVALID_HANDLE;
        const int rc = ftdi_usb_close(device->ctx);
        ftdi_free(device->ctx);
        m_devices.erase(device);
        delete device;
        return rc < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS ResetDevice(FT_HANDLE handle) override
    {
        Device* device = Lookup(handle);
        if (device == nullptr)
            return FT_INVALID_HANDLE;
        device->received.clear();
        return ftdi_usb_reset(device->ctx) < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS SetLatencyTimer(FT_HANDLE handle, UCHAR latencyMs) override
    {
        Device* device = Lookup(handle);
        if (device == nullptr)
            return FT_INVALID_HANDLE;
        return ftdi_set_latency_timer(device->ctx, latencyMs) < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode) override
    {
        Device* device = Lookup(handle);
        if (device == nullptr)
            return FT_INVALID_HANDLE;
        return ftdi_set_bitmode(device->ctx, mask, mode) < 0 ? FT_IO_ERROR : FT_OK;
    }

    // libftdi has no call for the receive-queue count: fetch what the chip has
    // sent so far into our own buffer and report its size.
    FT_STATUS GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) override
    {
        Device* device = Lookup(handle);
        if (device == nullptr)
            return FT_INVALID_HANDLE;
        if (Fetch(*device) < 0)
            return FT_IO_ERROR;
        *rxBytes = static_cast<DWORD>(device->received.size());
        return FT_OK;
    }

    FT_STATUS Write(FT_HANDLE handle, const uint8_t* data, DWORD count, DWORD* written) override
    {
        Device* device = Lookup(handle);
        if (device == nullptr)
            return FT_INVALID_HANDLE;
        if (count > static_cast<DWORD>(INT_MAX))
            return FT_INVALID_PARAMETER;
        if (count == 0)
            return FT_OK;
        const int rc = ftdi_write_data(device->ctx, data, static_cast<int>(count));
        if (rc < 0)
            return FT_IO_ERROR;
        *written = static_cast<DWORD>(rc);
        return FT_OK;
    }

    FT_STATUS Read(FT_HANDLE handle, uint8_t* data, DWORD count, DWORD* returned) override
    {
        Device* device = Lookup(handle);
        if (device == nullptr)
            return FT_INVALID_HANDLE;
        const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
        while (device->received.size() < count && std::chrono::steady_clock::now() < deadline) {
            const int got = Fetch(*device);
            if (got < 0)
                return FT_IO_ERROR;
            if (got == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const size_t n = std::min<size_t>(count, device->received.size());
        std::copy_n(device->received.begin(), n, data);
        device->received.erase(device->received.begin(), device->received.begin() + n);
        *returned = static_cast<DWORD>(n);
        return FT_OK;
    }

    void Wait(DWORD milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    FT_STATUS Enumerate()
    {
        m_locations.clear();
        ftdi_context* ctx = ftdi_new();
        if (ctx == nullptr)
            return FT_OTHER_ERROR;
        ftdi_device_list* list = nullptr;
        const int found = ftdi_usb_find_all(ctx, &list, kAnyFtdiVendor, kAnyFtdiProduct);
        for (ftdi_device_list* node = found > 0 ? list : nullptr; node != nullptr; node = node->next) {
            const uint8_t bus = libusb_get_bus_number(node->dev);
            const uint8_t address = libusb_get_device_address(node->dev);
            const int interfaces = InterfaceCount(node->dev);
            for (int i = 0; i < interfaces; ++i)
                m_locations.push_back(Location{bus, address, i});
        }
        ftdi_list_free(&list);
        ftdi_free(ctx);
        return found < 0 ? FT_OTHER_ERROR : FT_OK;
    }

    Device* Lookup(FT_HANDLE handle)
    {
        auto* device = static_cast<Device*>(handle);
        return m_devices.count(device) != 0 ? device : nullptr;
    }

    // One USB read of whatever the chip has ready; returns the bytes added or -1.
    static int Fetch(Device& device)
    {
        uint8_t buffer[kFetchSize];
        const int got = ftdi_read_data(device.ctx, buffer, sizeof buffer);
        if (got < 0)
            return -1;
        device.received.insert(device.received.end(), buffer, buffer + got);
        return got;
    }

    std::set<Device*>     m_devices;
    std::vector<Location> m_locations;
};

} // namespace

Backend& LibFtdiBackend()
{
    static LibFtdi backend;
    return backend;
}

} // namespace d2xx
