// The D2XX-shaped calls on a real board, through libftdi1. Devices are counted
// and numbered as the vendor library does: every interface of every FTDI chip
// on the bus is one device, chip by chip in bus order. On the board's FT2232H
// alone that makes device 0 channel A and device 1 channel B; with a second
// FTDI chip plugged in the count is no longer two, and the controller refuses
// a bus on which it cannot tell which chip is the board.
//
// Opening. libftdi1 learns a chip's type only while it opens it, and by then it
// has detached the kernel's serial driver, reset the chip and set it to 9600
// baud; it never binds the driver again. Two single-channel USB-serial cables
// also count two devices, and opening one would take an instrument's serial
// port away from it. So a device is opened only when its descriptors, which the
// bus lists without opening anything, say it is a channel of the board's chip;
// every other chip is left as it is. An open of the board's chip that libftdi1
// gives up after it detached the serial driver binds the driver again; a
// channel that opened keeps it away after its close, whatever failed later.
//
// Reading. The chip sends what it holds when it has a full packet or when its
// latency timer expires, the timer counting from the last packet it sent; a
// read that finds the timer still running waits for it. The vendor's driver
// keeps asking the chip all the time, so its queue count costs nothing and a
// read waits for the timer once per answer. Here:
// - a read asks libftdi1 for the bytes still missing and no more: libftdi1
//   goes on reading until it has them or a packet brings nothing, so asking
//   for more would wait for one more expiry after the answer is in;
// - the queue count is what the host holds, plus what the chip holds if its
//   timer has run out since we last heard from it: then it answers at once.
//   While the timer runs the chip would send nothing yet, to the vendor's
//   driver either, so there is nothing to ask for.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <libftdi1/ftdi.h>
#include <libusb.h>

#include "platform/d2xx/Backend.h"
#include "platform/d2xx/FtdiChips.h"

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
// The chip's own latency timer after power-up, until the program sets it.
constexpr UCHAR kDefaultLatencyMs = 16;

using Clock = std::chrono::steady_clock;

// An FTDI chip on the bus, as its descriptors show it.
struct BusChip {
    uint8_t bus = 0;
    uint8_t address = 0;
    FtdiIds ids;
};

// One device as the vendor library counts it: an interface of a chip.
struct Location {
    size_t chip = 0;   // index into the chips found
    int    interface = 0;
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

BusChip ChipOf(libusb_device* dev)
{
    BusChip chip;
    chip.bus = libusb_get_bus_number(dev);
    chip.address = libusb_get_device_address(dev);
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(dev, &desc) == 0) {
        chip.ids.product = desc.idProduct;
        chip.ids.bcdDevice = desc.bcdDevice;
        chip.ids.serialIndex = desc.iSerialNumber;
    }
    chip.ids.interfaces = InterfaceCount(dev);
    return chip;
}

struct Device {
    ftdi_context*        ctx = nullptr;
    std::vector<uint8_t> held;        // taken from libftdi1 by a queue count, not yet read by the caller
    UCHAR                latencyMs = kDefaultLatencyMs;
    Clock::time_point    lastHeard;   // when a read from the chip last came back

    // Bytes the host holds: ours, and what libftdi1 keeps of a packet that
    // brought more than was asked for (it has no call that tells).
    size_t HostHeld() const { return held.size() + ctx->readbuffer_remaining; }

    bool TimerRanOut() const
    {
        return Clock::now() - lastHeard >= std::chrono::milliseconds(latencyMs);
    }
};

// One line on the standard error output for a failed count or open, in
// libftdi1's words: with the screen saying only "Board disconnected", it tells
// a missing permission from a driver holding the chip.
void ReportFailure(const char* what, ftdi_context* ctx, int rc)
{
    const char* reason = ctx != nullptr ? ftdi_get_error_string(ctx) : nullptr;
    std::fprintf(stderr, "korva: %s failed: %s (libftdi1 %d)\n", what,
                 reason != nullptr && *reason != '\0' ? reason : "no reason given", rc);
}

// The board runs MPSSE on both channels: the sensors' SPI bus on A, the gate
// pulses, the strobe and the programming enable on B. Of FTDI's two-channel
// chips only the FT2232H has that; an FT2232C/D, with the same USB id, would
// take the request for MPSSE on B without a word and do nothing with it, so
// the board would look connected with B dead.
void ReportNotTheBoard(const std::string& what, const FtdiIds& ids, size_t chipsFound)
{
    std::fprintf(stderr,
                 "korva: %s refused, nothing opened: the chip is %s; %zu FTDI chip%s found, and the board needs "
                 "both channels of one FT2232H (0403:6010, bcdDevice 7.00)\n",
                 what.c_str(), DescribeChip(ids).c_str(), chipsFound, chipsFound == 1 ? "" : "s");
}

// libftdi1 detaches the kernel's serial driver from the channel before it
// claims it, and leaves it detached when a later step of the open fails. A
// handle of our own on the device sees whether the driver was bound before the
// open and is gone after it, and binds it again.
class SerialDriverGuard {
public:
    SerialDriverGuard(libusb_context* usb, const BusChip& chip, int interface)
        : m_interface(interface)
    {
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(usb, &list);
        for (ssize_t i = 0; i < count; ++i) {
            if (libusb_get_bus_number(list[i]) == chip.bus && libusb_get_device_address(list[i]) == chip.address) {
                if (libusb_open(list[i], &m_handle) != 0)
                    m_handle = nullptr;
                break;
            }
        }
        if (count >= 0)
            libusb_free_device_list(list, 1);
        m_bound = m_handle != nullptr && libusb_kernel_driver_active(m_handle, interface) == 1;
    }

    ~SerialDriverGuard()
    {
        if (m_handle != nullptr)
            libusb_close(m_handle);
    }

    SerialDriverGuard(const SerialDriverGuard&) = delete;
    SerialDriverGuard& operator=(const SerialDriverGuard&) = delete;

    void RebindAfterFailedOpen()
    {
        if (m_bound && libusb_kernel_driver_active(m_handle, m_interface) == 0)
            libusb_attach_kernel_driver(m_handle, m_interface);
    }

private:
    libusb_device_handle* m_handle = nullptr;
    int                   m_interface = 0;
    bool                  m_bound = false;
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
        const BusChip& chip = m_chips[where.chip];
        const std::string what = "opening device " + std::to_string(deviceNumber) + " (USB bus "
            + std::to_string(chip.bus) + " device " + std::to_string(chip.address) + " interface "
            + static_cast<char>('A' + where.interface) + ")";
        if (!IsBoardChip(chip.ids)) {
            ReportNotTheBoard(what, chip.ids, m_chips.size());
            return FT_NOT_SUPPORTED;
        }
        ftdi_context* ctx = ftdi_new();
        if (ctx == nullptr) {
            std::fprintf(stderr, "korva: opening device %d failed: libftdi1 could not start libusb\n",
                         deviceNumber);
            return FT_INSUFFICIENT_RESOURCES;
        }
        int rc = ftdi_set_interface(ctx, kInterfaceOf[where.interface]);
        if (rc < 0) {
            ReportFailure(what.c_str(), ctx, rc);
            ftdi_free(ctx);
            return FT_OTHER_ERROR;
        }
        SerialDriverGuard serialDriver(ctx->usb_ctx, chip, where.interface);
        rc = ftdi_usb_open_bus_addr(ctx, chip.bus, chip.address);
        if (rc < 0) {
            serialDriver.RebindAfterFailedOpen();
            ReportFailure(what.c_str(), ctx, rc);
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
        device->held.clear();
        return ftdi_usb_reset(device->ctx) < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS SetLatencyTimer(FT_HANDLE handle, UCHAR latencyMs) override
    {
        Device* device = Lookup(handle);
        if (device == nullptr)
            return FT_INVALID_HANDLE;
        if (ftdi_set_latency_timer(device->ctx, latencyMs) < 0)
            return FT_IO_ERROR;
        device->latencyMs = latencyMs;
        return FT_OK;
    }

    FT_STATUS SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode) override
    {
        Device* device = Lookup(handle);
        if (device == nullptr)
            return FT_INVALID_HANDLE;
        return ftdi_set_bitmode(device->ctx, mask, mode) < 0 ? FT_IO_ERROR : FT_OK;
    }

    // libftdi1 has no call for the receive-queue count (see the top of the file).
    FT_STATUS GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) override
    {
        Device* device = Lookup(handle);
        if (device == nullptr)
            return FT_INVALID_HANDLE;
        if (device->HostHeld() == 0 && device->TimerRanOut()) {
            // Asking for one byte makes it one USB read: libftdi1 keeps the rest
            // of the packet for the next read.
            uint8_t first = 0;
            const int got = ftdi_read_data(device->ctx, &first, 1);
            if (got < 0)
                return FT_IO_ERROR;
            device->lastHeard = Clock::now();
            if (got == 1)
                device->held.push_back(first);
        }
        *rxBytes = static_cast<DWORD>(device->HostHeld());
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
        if (count > static_cast<DWORD>(INT_MAX))
            return FT_INVALID_PARAMETER;
        size_t got = std::min<size_t>(count, device->held.size());
        std::copy_n(device->held.begin(), got, data);
        device->held.erase(device->held.begin(), device->held.begin() + got);

        // An answer may come in parts: what the chip had clocked in when its
        // timer expired, the rest at the next expiry. Wait for the rest.
        const auto deadline = Clock::now() + kReadTimeout;
        while (got < count && Clock::now() < deadline) {
            const bool fromChip = count - got > device->ctx->readbuffer_remaining;
            const int n = ftdi_read_data(device->ctx, data + got, static_cast<int>(count - got));
            if (n < 0)
                return FT_IO_ERROR;
            if (fromChip)
                device->lastHeard = Clock::now();
            got += static_cast<size_t>(n);
        }
        *returned = static_cast<DWORD>(got);
        return FT_OK;
    }

    void Wait(DWORD milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    FT_STATUS Enumerate()
    {
        m_chips.clear();
        m_locations.clear();
        ftdi_context* ctx = ftdi_new();
        if (ctx == nullptr) {
            std::fprintf(stderr, "korva: counting the FTDI devices failed: libftdi1 could not start libusb\n");
            return FT_OTHER_ERROR;
        }
        ftdi_device_list* list = nullptr;
        const int found = ftdi_usb_find_all(ctx, &list, kAnyFtdiVendor, kAnyFtdiProduct);
        if (found < 0)
            ReportFailure("counting the FTDI devices", ctx, found);
        for (ftdi_device_list* node = found > 0 ? list : nullptr; node != nullptr; node = node->next) {
            m_chips.push_back(ChipOf(node->dev));
            for (int i = 0; i < m_chips.back().ids.interfaces; ++i)
                m_locations.push_back(Location{m_chips.size() - 1, i});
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

    std::set<Device*>     m_devices;
    std::vector<BusChip>  m_chips;
    std::vector<Location> m_locations;
};

} // namespace

Backend& LibFtdiBackend()
{
    static LibFtdi backend;
    return backend;
}

} // namespace d2xx
