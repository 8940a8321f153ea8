// libkorva_usb_standin.so: the simulated board one level lower, behind the
// libusb-1.0 calls that libftdi1 makes. Preloaded into the unchanged program
// (KORVA_USB unset), it lets libftdi1 and our libftdi1 backend run their real
// path against the same MPSSE engine, chip models, KORVA_SIM_* settings and
// trace lines that KORVA_USB=simulated uses.
//
// The bus
//   One bus of its own with KORVA_SIM_USB_CHIPS FTDI chips on it (default 1,
//   at most 4): chip 0 is the board, an FT2232 (0403:6010, bcdDevice 0x0500,
//   two interfaces, full speed, 64-byte bulk packets) wired to the simulated
//   board; every further chip is an FT2232 with nothing behind it, there only
//   so that a bus with more than the board on it can be tested.
//
// Interfaces and endpoints
//   Interface 0 is channel A (bulk IN 0x81, bulk OUT 0x02), interface 1 is
//   channel B (0x83, 0x04). Claiming an interface opens its channel on the board
//   ("A: open"), releasing it closes it. Each bulk OUT transfer is one write
//   ("A> .."). A bulk IN transfer answers as the chip does: every packet starts
//   with the two modem-status bytes; the chip sends a packet at once when it has
//   a full packet of data, otherwise when its latency timer expires, counted
//   from the last packet it sent; the transfer ends with the first short packet.
//   Each IN transfer with data is one read on the board ("A< ..").
//
// Time
//   The latency wait is not slept: the board's own clock moves on by it, and
//   stays that much ahead of the wall clock, so the chips see the time pass as
//   on a real board while a test or benchmark runs at full speed.
//
// Vendor requests
//   Reset (and the purges), modem control, flow control, baud rate, data
//   characteristics, event and error characters, latency timer (set and get),
//   bit mode, pin read and modem-status poll. Reset, latency and bit mode reach
//   the board ("A: reset", "A: latency 16", "A: bitmode 00 00"); anything else a
//   real chip does not know stalls.
//
// A pulled cable (KORVA_SIM_UNPLUG_AFTER, as on the simulated board)
//   Every call on a handle opened before it fails with LIBUSB_ERROR_NO_DEVICE, as
//   libusb reports a device that has gone. The next enumeration stands for the
//   cable being plugged in again: it finds the board, and a new open works.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// Only the libusb entry points leave this library: the simulated board inside
// must not meet the program's own copy of it.
#pragma GCC visibility push(default)
#include <libusb.h>
extern "C" double korva_usb_standin_latency_ms();
#pragma GCC visibility pop

#include "platform/d2xx/Backend.h"
#include "platform/d2xx/SimBoard.h"

struct libusb_context {
    int unused = 0;
};

struct libusb_device {
    int refs = 1;
    int chip = 0;
    int generation = 0;   // the plug-in the board was found in
};

struct libusb_device_handle {
    libusb_device* dev = nullptr;
    int            generation = 0;
    bool           claimed[2] = {false, false};
    FT_HANDLE      board[2] = {nullptr, nullptr};   // the channel opened on the simulated board
};

namespace {

constexpr uint16_t kVendor = 0x0403;
constexpr uint16_t kProduct = 0x6010;
constexpr uint16_t kChipRevision = 0x0500;   // libftdi1 reads the chip type from bcdDevice
constexpr uint8_t  kBusNumber = 1;
constexpr uint8_t  kFirstAddress = 2;
constexpr int      kInterfaces = 2;
constexpr int      kMaxChips = 4;
constexpr int      kPacketSize = 64;
constexpr int      kStatusBytes = 2;
constexpr int      kPayloadPerPacket = kPacketSize - kStatusBytes;
constexpr uint8_t  kModemStatus[kStatusBytes] = {0x31, 0x60};   // CTS and DSR up; transmitter empty
constexpr uint8_t  kDefaultLatencyMs = 16;
constexpr uint8_t  kConfigurationValue = 1;

// Endpoints of channel A and B
constexpr uint8_t kBulkIn[kInterfaces] = {0x81, 0x83};
constexpr uint8_t kBulkOut[kInterfaces] = {0x02, 0x04};

// FTDI vendor requests
constexpr uint8_t kVendorOut = LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE | LIBUSB_ENDPOINT_OUT;
constexpr uint8_t kVendorIn = LIBUSB_REQUEST_TYPE_VENDOR | LIBUSB_RECIPIENT_DEVICE | LIBUSB_ENDPOINT_IN;
constexpr uint8_t kReqReset = 0x00;
constexpr uint8_t kReqModemCtrl = 0x01;
constexpr uint8_t kReqFlowCtrl = 0x02;
constexpr uint8_t kReqBaudRate = 0x03;
constexpr uint8_t kReqData = 0x04;
constexpr uint8_t kReqPollModemStatus = 0x05;
constexpr uint8_t kReqEventChar = 0x06;
constexpr uint8_t kReqErrorChar = 0x07;
constexpr uint8_t kReqSetLatency = 0x09;
constexpr uint8_t kReqGetLatency = 0x0A;
constexpr uint8_t kReqSetBitMode = 0x0B;
constexpr uint8_t kReqReadPins = 0x0C;
constexpr uint16_t kResetSio = 0;
constexpr uint16_t kPurgeRx = 1;
constexpr uint16_t kPurgeTx = 2;

const char* const kStrings[] = {nullptr, "FTDI", "Dual RS232"};

// What the chip itself keeps per channel, apart from the MPSSE engine.
struct ChannelState {
    uint8_t latencyMs = kDefaultLatencyMs;
    double  lastPacketMs = 0.0;
};

struct ConfigHolder {
    libusb_config_descriptor            config{};
    libusb_interface                    interfaces[kInterfaces]{};
    libusb_interface_descriptor         settings[kInterfaces]{};
    libusb_endpoint_descriptor          endpoints[kInterfaces][2]{};
};

int SettingFromEnvironment(const char* name, int fallback, int low, int high)
{
    const char* text = std::getenv(name);
    if (text == nullptr)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        return fallback;
    return static_cast<int>(value);
}

class Bus {
public:
    Bus() : m_chips(SettingFromEnvironment("KORVA_SIM_USB_CHIPS", 1, 0, kMaxChips)) {}

    std::recursive_mutex& Lock() { return m_lock; }

    // --- Enumeration

    std::vector<libusb_device*> Enumerate()
    {
        std::vector<libusb_device*> found;
        for (int chip = 0; chip < m_chips; ++chip) {
            if (chip == 0 && !BoardOnBus())
                continue;
            auto* dev = new libusb_device;
            dev->chip = chip;
            dev->generation = m_generation;
            found.push_back(dev);
        }
        return found;
    }

    // --- Handles

    bool Alive(const libusb_device_handle* h) const
    {
        if (h->dev->chip != 0)
            return true;
        return h->generation == m_generation && !sim::Unplugged();
    }

    bool Present(const libusb_device* dev) const
    {
        return dev->chip != 0 || (dev->generation == m_generation && !sim::Unplugged());
    }

    int Claim(libusb_device_handle* h, int interface)
    {
        if (interface < 0 || interface >= kInterfaces)
            return LIBUSB_ERROR_NOT_FOUND;
        if (h->claimed[interface])
            return LIBUSB_SUCCESS;
        if (!Alive(h))
            return LIBUSB_ERROR_NO_DEVICE;
        if (h->dev->chip == 0) {
            const FT_STATUS status = Board().Open(interface, &h->board[interface]);
            if (status == FT_DEVICE_NOT_OPENED)
                return LIBUSB_ERROR_BUSY;
            if (status != FT_OK)
                return LIBUSB_ERROR_NO_DEVICE;
        }
        h->claimed[interface] = true;
        return LIBUSB_SUCCESS;
    }

    int Release(libusb_device_handle* h, int interface)
    {
        if (interface < 0 || interface >= kInterfaces || !h->claimed[interface])
            return LIBUSB_ERROR_NOT_FOUND;
        h->claimed[interface] = false;
        if (h->board[interface] == nullptr)
            return Alive(h) ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
        const FT_STATUS status = Board().Close(h->board[interface]);
        h->board[interface] = nullptr;
        return status == FT_OK ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
    }

    // --- Control transfers

    int Control(libusb_device_handle* h, uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                unsigned char* data, uint16_t length)
    {
        if (!Alive(h))
            return LIBUSB_ERROR_NO_DEVICE;
        if (type != kVendorOut && type != kVendorIn)
            return LIBUSB_ERROR_PIPE;
        // The low byte of wIndex names the port: 1 = A, 2 = B (0 means A too).
        const int port = (index & 0xFF) <= 1 ? 0 : (index & 0xFF) - 1;
        if (port >= kInterfaces)
            return LIBUSB_ERROR_PIPE;
        ChannelState& channel = m_channels[h->dev->chip][port];
        FT_HANDLE board = h->dev->chip == 0 ? h->board[port] : nullptr;

        if (type == kVendorIn) {
            switch (request) {
            case kReqPollModemStatus:
                return Answer(data, length, kModemStatus, sizeof kModemStatus);
            case kReqGetLatency:
                return Answer(data, length, &channel.latencyMs, 1);
            case kReqReadPins: {
                const uint8_t pins = h->dev->chip == 0 ? sim::PinState(port).lowValue : 0xFF;
                return Answer(data, length, &pins, 1);
            }
            default:
                return LIBUSB_ERROR_PIPE;
            }
        }

        switch (request) {
        case kReqReset:
            if (value == kResetSio)
                return Status(board == nullptr ? FT_OK : Board().ResetDevice(board));
            if (value == kPurgeRx) {
                if (board != nullptr)
                    sim::DropPending(port);
                return LIBUSB_SUCCESS;
            }
            return value == kPurgeTx ? LIBUSB_SUCCESS : LIBUSB_ERROR_PIPE;
        case kReqSetLatency:
            channel.latencyMs = static_cast<uint8_t>(value & 0xFF);
            return Status(board == nullptr ? FT_OK : Board().SetLatencyTimer(board, channel.latencyMs));
        case kReqSetBitMode:
            return Status(board == nullptr ? FT_OK
                                           : Board().SetBitMode(board, static_cast<UCHAR>(value & 0xFF),
                                                                static_cast<UCHAR>(value >> 8)));
        case kReqModemCtrl:
        case kReqFlowCtrl:
        case kReqBaudRate:
        case kReqData:
        case kReqEventChar:
        case kReqErrorChar:
            // Serial-line settings: nothing on the board depends on them in MPSSE mode.
            return LIBUSB_SUCCESS;
        default:
            return LIBUSB_ERROR_PIPE;
        }
    }

    // --- Bulk transfers

    int Bulk(libusb_device_handle* h, uint8_t endpoint, unsigned char* data, int length, int* transferred,
             unsigned int timeoutMs)
    {
        *transferred = 0;
        if (length < 0 || (data == nullptr && length > 0))
            return LIBUSB_ERROR_INVALID_PARAM;
        for (int port = 0; port < kInterfaces; ++port) {
            if (endpoint == kBulkOut[port])
                return Out(h, port, data, length, transferred);
            if (endpoint == kBulkIn[port])
                return In(h, port, data, length, transferred, timeoutMs);
        }
        return LIBUSB_ERROR_NOT_FOUND;
    }

    // --- Async transfers, completed at once and reported from the event loop

    int Submit(libusb_transfer* transfer)
    {
        libusb_device_handle* h = transfer->dev_handle;
        if (h == nullptr)
            return LIBUSB_ERROR_INVALID_PARAM;
        if (!Alive(h))
            return LIBUSB_ERROR_NO_DEVICE;
        int rc = LIBUSB_ERROR_NOT_SUPPORTED;
        transfer->actual_length = 0;
        if (transfer->type == LIBUSB_TRANSFER_TYPE_BULK) {
            rc = Bulk(h, transfer->endpoint, transfer->buffer, transfer->length, &transfer->actual_length,
                      transfer->timeout);
        } else if (transfer->type == LIBUSB_TRANSFER_TYPE_CONTROL) {
            if (transfer->length < static_cast<int>(LIBUSB_CONTROL_SETUP_SIZE))
                return LIBUSB_ERROR_INVALID_PARAM;
            const libusb_control_setup* setup = libusb_control_transfer_get_setup(transfer);
            rc = Control(h, setup->bmRequestType, setup->bRequest, libusb_le16_to_cpu(setup->wValue),
                         libusb_le16_to_cpu(setup->wIndex), libusb_control_transfer_get_data(transfer),
                         libusb_le16_to_cpu(setup->wLength));
            if (rc >= 0)
                transfer->actual_length = rc;
        } else {
            return LIBUSB_ERROR_NOT_SUPPORTED;
        }
        transfer->status = TransferStatus(rc);
        m_completed.push_back(transfer);
        return LIBUSB_SUCCESS;
    }

    int Cancel(libusb_transfer* transfer)
    {
        auto it = std::find(m_completed.begin(), m_completed.end(), transfer);
        if (it == m_completed.end())
            return LIBUSB_ERROR_NOT_FOUND;
        // Everything has already run; the callback still reports it as cancelled.
        transfer->status = LIBUSB_TRANSFER_CANCELLED;
        return LIBUSB_SUCCESS;
    }

    void Forget(libusb_transfer* transfer)
    {
        m_completed.erase(std::remove(m_completed.begin(), m_completed.end(), transfer), m_completed.end());
    }

    double LatencyWaitedMs() const { return m_latencyWaitedMs; }

    size_t CompletedCount() const { return m_completed.size(); }

    libusb_transfer* TakeCompleted()
    {
        if (m_completed.empty())
            return nullptr;
        libusb_transfer* transfer = m_completed.front();
        m_completed.pop_front();
        return transfer;
    }

private:
    static d2xx::Backend& Board() { return d2xx::SimulatedBackend(); }

    static int Status(FT_STATUS status) { return status == FT_OK ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE; }

    static int Answer(unsigned char* data, uint16_t length, const uint8_t* bytes, uint16_t count)
    {
        const uint16_t n = std::min(length, count);
        if (n > 0 && data == nullptr)
            return LIBUSB_ERROR_INVALID_PARAM;
        std::copy_n(bytes, n, data);
        return n;
    }

    static libusb_transfer_status TransferStatus(int rc)
    {
        switch (rc) {
        case LIBUSB_ERROR_NO_DEVICE: return LIBUSB_TRANSFER_NO_DEVICE;
        case LIBUSB_ERROR_TIMEOUT:   return LIBUSB_TRANSFER_TIMED_OUT;
        case LIBUSB_ERROR_PIPE:      return LIBUSB_TRANSFER_STALL;
        default:                     return rc < 0 ? LIBUSB_TRANSFER_ERROR : LIBUSB_TRANSFER_COMPLETED;
        }
    }

    // Enumerating stands for looking at the bus after the technician plugged the
    // cable back in: the board comes back from power-up, and handles from
    // before stay dead.
    bool BoardOnBus()
    {
        const bool wasGone = sim::Unplugged();
        DWORD devices = 0;
        Board().CreateDeviceInfoList(&devices);
        if (wasGone && !sim::Unplugged()) {
            ++m_generation;
            for (ChannelState& channel : m_channels[0])
                channel = ChannelState{};
        }
        return devices > 0;
    }

    int Out(libusb_device_handle* h, int port, const unsigned char* data, int length, int* transferred)
    {
        if (!h->claimed[port])
            return LIBUSB_ERROR_IO;
        if (h->dev->chip != 0) {
            *transferred = length;   // nothing behind it takes the bytes anywhere
            return LIBUSB_SUCCESS;
        }
        DWORD written = 0;
        if (Board().Write(h->board[port], data, static_cast<DWORD>(length), &written) != FT_OK)
            return LIBUSB_ERROR_NO_DEVICE;
        *transferred = static_cast<int>(written);
        return LIBUSB_SUCCESS;
    }

    int In(libusb_device_handle* h, int port, unsigned char* data, int length, int* transferred,
           unsigned int timeoutMs)
    {
        if (!h->claimed[port])
            return LIBUSB_ERROR_IO;
        const bool wired = h->dev->chip == 0;
        if (wired && !Alive(h)) {
            // The board records the failed read as it does for a D2XX read.
            uint8_t none = 0;
            DWORD got = 0;
            Board().Read(h->board[port], &none, 0, &got);
            return LIBUSB_ERROR_NO_DEVICE;
        }
        if (length < kStatusBytes)
            return LIBUSB_ERROR_OVERFLOW;

        ChannelState& channel = m_channels[h->dev->chip][port];
        const size_t pending = wired ? sim::PendingBytes(port) : 0;
        const int wholePackets = length / kPacketSize;
        const int fullPackets = static_cast<int>(std::min<size_t>(pending / kPayloadPerPacket, wholePackets));
        const double now = sim::NowMs();

        size_t payload = static_cast<size_t>(fullPackets) * kPayloadPerPacket;
        int packets = fullPackets;
        double sentAt = now;
        const int room = length - fullPackets * kPacketSize;
        if (room >= kStatusBytes) {
            // The transfer ends with a short packet, which waits for the latency timer.
            const int capacity = std::min(room, kPacketSize) - kStatusBytes;
            payload += std::min<size_t>(pending - payload, static_cast<size_t>(capacity));
            ++packets;
            const double timerStart = fullPackets > 0 ? now : channel.lastPacketMs;
            sentAt = std::max(now, timerStart + channel.latencyMs);
            if (timeoutMs != 0 && sentAt - now > timeoutMs) {
                sim::PassTime(timeoutMs);
                return LIBUSB_ERROR_TIMEOUT;
            }
            if (sentAt > now) {
                sim::PassTime(sentAt - now);
                m_latencyWaitedMs += sentAt - now;
            }
        }
        channel.lastPacketMs = sentAt;

        std::vector<uint8_t> bytes(payload);
        if (payload > 0) {
            DWORD got = 0;
            if (Board().Read(h->board[port], bytes.data(), static_cast<DWORD>(payload), &got) != FT_OK)
                return LIBUSB_ERROR_NO_DEVICE;
            bytes.resize(got);
        }
        size_t taken = 0;
        int out = 0;
        for (int p = 0; p < packets; ++p) {
            const size_t chunk = std::min<size_t>(bytes.size() - taken, kPayloadPerPacket);
            std::copy_n(kModemStatus, kStatusBytes, data + out);
            std::copy_n(bytes.data() + taken, chunk, data + out + kStatusBytes);
            out += kStatusBytes + static_cast<int>(chunk);
            taken += chunk;
        }
        *transferred = out;
        return LIBUSB_SUCCESS;
    }

    std::recursive_mutex m_lock;
    const int m_chips;
    int m_generation = 0;
    double m_latencyWaitedMs = 0.0;   // board time spent waiting for latency timers
    ChannelState m_channels[kMaxChips][kInterfaces];
    std::deque<libusb_transfer*> m_completed;
};

Bus& TheBus()
{
    static Bus* bus = new Bus;   // lives until exit: libftdi1 may still call in from destructors
    return *bus;
}

void FillDeviceDescriptor(libusb_device_descriptor* desc)
{
    *desc = libusb_device_descriptor{};
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bcdUSB = 0x0200;
    desc->bDeviceClass = 0;
    desc->bMaxPacketSize0 = 8;
    desc->idVendor = kVendor;
    desc->idProduct = kProduct;
    desc->bcdDevice = kChipRevision;
    desc->iManufacturer = 1;
    desc->iProduct = 2;
    desc->iSerialNumber = 0;
    desc->bNumConfigurations = 1;
}

ConfigHolder* NewConfig()
{
    auto* holder = new ConfigHolder;
    libusb_config_descriptor& config = holder->config;
    config.bLength = LIBUSB_DT_CONFIG_SIZE;
    config.bDescriptorType = LIBUSB_DT_CONFIG;
    config.wTotalLength = LIBUSB_DT_CONFIG_SIZE
        + kInterfaces * (LIBUSB_DT_INTERFACE_SIZE + 2 * LIBUSB_DT_ENDPOINT_SIZE);
    config.bNumInterfaces = kInterfaces;
    config.bConfigurationValue = kConfigurationValue;
    config.bmAttributes = 0x80;   // bus powered
    config.MaxPower = 45;         // 90 mA in 2 mA units
    config.interface = holder->interfaces;
    for (int i = 0; i < kInterfaces; ++i) {
        libusb_interface_descriptor& setting = holder->settings[i];
        setting.bLength = LIBUSB_DT_INTERFACE_SIZE;
        setting.bDescriptorType = LIBUSB_DT_INTERFACE;
        setting.bInterfaceNumber = static_cast<uint8_t>(i);
        setting.bNumEndpoints = 2;
        setting.bInterfaceClass = LIBUSB_CLASS_VENDOR_SPEC;
        setting.bInterfaceSubClass = LIBUSB_CLASS_VENDOR_SPEC;
        setting.bInterfaceProtocol = LIBUSB_CLASS_VENDOR_SPEC;
        setting.iInterface = 2;
        setting.endpoint = holder->endpoints[i];
        const uint8_t addresses[2] = {kBulkIn[i], kBulkOut[i]};
        for (int e = 0; e < 2; ++e) {
            libusb_endpoint_descriptor& endpoint = holder->endpoints[i][e];
            endpoint.bLength = LIBUSB_DT_ENDPOINT_SIZE;
            endpoint.bDescriptorType = LIBUSB_DT_ENDPOINT;
            endpoint.bEndpointAddress = addresses[e];
            endpoint.bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
            endpoint.wMaxPacketSize = kPacketSize;
        }
        holder->interfaces[i].altsetting = &holder->settings[i];
        holder->interfaces[i].num_altsetting = 1;
    }
    return holder;
}

} // namespace

// ---------------------------------------------------------------------------
// The libusb-1.0 entry points

extern "C" {

int LIBUSB_CALL libusb_init(libusb_context** ctx)
{
    if (ctx != nullptr)
        *ctx = new (std::nothrow) libusb_context;
    return ctx != nullptr && *ctx == nullptr ? LIBUSB_ERROR_NO_MEM : LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_exit(libusb_context* ctx)
{
    delete ctx;
}

ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context*, libusb_device*** list)
{
    if (list == nullptr)
        return LIBUSB_ERROR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    const std::vector<libusb_device*> found = TheBus().Enumerate();
    auto** array = static_cast<libusb_device**>(std::calloc(found.size() + 1, sizeof(libusb_device*)));
    if (array == nullptr) {
        for (libusb_device* dev : found)
            delete dev;
        return LIBUSB_ERROR_NO_MEM;
    }
    std::copy(found.begin(), found.end(), array);
    *list = array;
    return static_cast<ssize_t>(found.size());
}

libusb_device* LIBUSB_CALL libusb_ref_device(libusb_device* dev)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    ++dev->refs;
    return dev;
}

void LIBUSB_CALL libusb_unref_device(libusb_device* dev)
{
    if (dev == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    if (--dev->refs == 0)
        delete dev;
}

void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int unref_devices)
{
    if (list == nullptr)
        return;
    if (unref_devices)
        for (libusb_device** dev = list; *dev != nullptr; ++dev)
            libusb_unref_device(*dev);
    std::free(list);
}

uint8_t LIBUSB_CALL libusb_get_bus_number(libusb_device*)
{
    return kBusNumber;
}

uint8_t LIBUSB_CALL libusb_get_device_address(libusb_device* dev)
{
    return static_cast<uint8_t>(kFirstAddress + dev->chip);
}

int LIBUSB_CALL libusb_get_device_descriptor(libusb_device*, libusb_device_descriptor* desc)
{
    FillDeviceDescriptor(desc);
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_get_config_descriptor(libusb_device*, uint8_t config_index,
                                             libusb_config_descriptor** config)
{
    if (config_index != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    ConfigHolder* holder = NewConfig();
    *config = &holder->config;   // the first member: free gets the holder back from it
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_free_config_descriptor(libusb_config_descriptor* config)
{
    delete reinterpret_cast<ConfigHolder*>(config);
}

int LIBUSB_CALL libusb_open(libusb_device* dev, libusb_device_handle** dev_handle)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    if (!TheBus().Present(dev))
        return LIBUSB_ERROR_NO_DEVICE;
    auto* h = new libusb_device_handle;
    h->dev = libusb_ref_device(dev);
    h->generation = dev->generation;
    *dev_handle = h;
    return LIBUSB_SUCCESS;
}

void LIBUSB_CALL libusb_close(libusb_device_handle* dev_handle)
{
    if (dev_handle == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    // Closing gives up the interfaces, as closing the device file does.
    for (int i = 0; i < kInterfaces; ++i)
        if (dev_handle->claimed[i])
            TheBus().Release(dev_handle, i);
    libusb_unref_device(dev_handle->dev);
    delete dev_handle;
}

int LIBUSB_CALL libusb_get_configuration(libusb_device_handle* dev_handle, int* config)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    if (!TheBus().Alive(dev_handle))
        return LIBUSB_ERROR_NO_DEVICE;
    *config = kConfigurationValue;
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_set_configuration(libusb_device_handle* dev_handle, int configuration)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    if (!TheBus().Alive(dev_handle))
        return LIBUSB_ERROR_NO_DEVICE;
    return configuration == kConfigurationValue ? LIBUSB_SUCCESS : LIBUSB_ERROR_NOT_FOUND;
}

int LIBUSB_CALL libusb_detach_kernel_driver(libusb_device_handle* dev_handle, int)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    // No kernel driver sits on a bus of our own.
    return TheBus().Alive(dev_handle) ? LIBUSB_ERROR_NOT_FOUND : LIBUSB_ERROR_NO_DEVICE;
}

int LIBUSB_CALL libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int)
{
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_claim_interface(libusb_device_handle* dev_handle, int interface_number)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return TheBus().Claim(dev_handle, interface_number);
}

int LIBUSB_CALL libusb_release_interface(libusb_device_handle* dev_handle, int interface_number)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return TheBus().Release(dev_handle, interface_number);
}

int LIBUSB_CALL libusb_get_string_descriptor_ascii(libusb_device_handle* dev_handle, uint8_t desc_index,
                                                   unsigned char* data, int length)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    if (!TheBus().Alive(dev_handle))
        return LIBUSB_ERROR_NO_DEVICE;
    if (desc_index == 0 || data == nullptr || length <= 0)
        return LIBUSB_ERROR_INVALID_PARAM;
    if (desc_index >= sizeof kStrings / sizeof kStrings[0])
        return LIBUSB_ERROR_PIPE;
    const std::string text = kStrings[desc_index];
    const int n = std::min(static_cast<int>(text.size()), length - 1);
    std::memcpy(data, text.data(), static_cast<size_t>(n));
    data[n] = '\0';
    return n;
}

int LIBUSB_CALL libusb_control_transfer(libusb_device_handle* dev_handle, uint8_t request_type,
                                        uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                                        unsigned char* data, uint16_t wLength, unsigned int)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return TheBus().Control(dev_handle, request_type, bRequest, wValue, wIndex, data, wLength);
}

int LIBUSB_CALL libusb_bulk_transfer(libusb_device_handle* dev_handle, unsigned char endpoint,
                                     unsigned char* data, int length, int* actual_length, unsigned int timeout)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    int transferred = 0;
    const int rc = TheBus().Bulk(dev_handle, endpoint, data, length, &transferred, timeout);
    if (actual_length != nullptr)
        *actual_length = transferred;
    return rc;
}

libusb_transfer* LIBUSB_CALL libusb_alloc_transfer(int iso_packets)
{
    if (iso_packets < 0)
        return nullptr;
    const size_t size = sizeof(libusb_transfer)
        + static_cast<size_t>(iso_packets) * sizeof(libusb_iso_packet_descriptor);
    return static_cast<libusb_transfer*>(std::calloc(1, size));
}

void LIBUSB_CALL libusb_free_transfer(libusb_transfer* transfer)
{
    if (transfer == nullptr)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
        TheBus().Forget(transfer);
    }
    if (transfer->flags & LIBUSB_TRANSFER_FREE_BUFFER)
        std::free(transfer->buffer);
    std::free(transfer);
}

int LIBUSB_CALL libusb_submit_transfer(libusb_transfer* transfer)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return TheBus().Submit(transfer);
}

int LIBUSB_CALL libusb_cancel_transfer(libusb_transfer* transfer)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return TheBus().Cancel(transfer);
}

int LIBUSB_CALL libusb_handle_events_timeout_completed(libusb_context*, struct timeval*, int* completed)
{
    // What had completed when the call began; a callback that submits again is
    // served by the next call, as libusb does.
    size_t ready = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
        ready = TheBus().CompletedCount();
    }
    for (; ready > 0 && (completed == nullptr || !*completed); --ready) {
        libusb_transfer* transfer = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
            transfer = TheBus().TakeCompleted();
        }
        if (transfer == nullptr)
            break;
        const bool freeAfter = (transfer->flags & LIBUSB_TRANSFER_FREE_TRANSFER) != 0;
        if (transfer->callback != nullptr)
            transfer->callback(transfer);
        if (freeAfter)
            libusb_free_transfer(transfer);
    }
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_handle_events_timeout(libusb_context* ctx, struct timeval* tv)
{
    return libusb_handle_events_timeout_completed(ctx, tv, nullptr);
}

// Not libusb: how much board time the latency timers have cost so far, for a
// benchmark that puts it beside the wall-clock time of the same work.
double korva_usb_standin_latency_ms()
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return TheBus().LatencyWaitedMs();
}

} // extern "C"
