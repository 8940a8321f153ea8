// libkorva_usb_standin.so: the simulated board one level lower, behind the
// libusb-1.0 calls that libftdi1 makes. Preloaded into the unchanged program
// (KORVA_USB unset), it lets libftdi1 and our libftdi1 backend run their real
// path against the same MPSSE engine, chip models, KORVA_SIM_* settings and
// trace lines that KORVA_USB=simulated uses.
//
// The chip (KORVA_SIM_USB_VARIANT)
//   One of two FT2232 variants, the same on USB and in its MPSSE engine:
//   - FT2232H (the default): high speed, bcdDevice 0x0700, 512-byte bulk
//     packets, 4 KiB buffers each way; MPSSE from 60 MHz with the divide-by-5
//     on at reset (the 12 MHz the driver's divisor assumes), and the H's own
//     commands (0x8A-0x8F, 0x96, 0x97).
//   - FT2232D: full speed, bcdDevice 0x0500, 64-byte bulk packets, a 384-byte
//     buffer from the host; MPSSE from 12 MHz; the H's commands are answered
//     0xFA and the opcode, as any bad command. Its one MPSSE engine is on
//     channel A: channel B takes the request for MPSSE mode and stays a serial
//     port, whose characters reach nothing on the board (see SimMpsse.cpp).
//     KORVA refuses this chip without opening it.
//   Or a chip that cannot carry the board:
//   - FT232R: the single-channel USB-serial chip of an instrument's cable,
//     0403:6001, full speed, bcdDevice 0x0600, one interface, 64-byte packets.
//     Nothing is behind it and no board is on the bus.
//
// The bus
//   One bus of its own with KORVA_SIM_USB_CHIPS FTDI chips on it (default 1,
//   at most 4): chip 0 is the board, wired to the simulated board; every
//   further chip is one of the same variant with nothing behind it, there only
//   so that a bus with more than the board on it can be tested. With FT232R
//   every chip is one with nothing behind it.
//
// The kernel's serial driver
//   At plug-in the kernel's serial driver holds every interface, as ftdi_sio
//   does on a lab PC; a claim fails while it does (LIBUSB_ERROR_BUSY). It can be
//   detached and attached again (libusb_detach_kernel_driver and friends, and
//   a handle's automatic detach); closing a handle gives up its claims but
//   binds nothing. The trace shows each detach and attach ("A: detach",
//   "A: attach").
//
// Interfaces and endpoints
//   Interface 0 is channel A (bulk IN 0x81, bulk OUT 0x02), interface 1 is
//   channel B (0x83, 0x04). Claiming an interface opens its channel on the board
//   ("A: open"), releasing it closes it. Each bulk OUT transfer is one write
//   ("A> .."). Each bulk IN transfer that carries data is one read ("A< ..").
//   A chip with nothing behind it shows in the trace under its place on the
//   bus: "chip 1 A: open", "chip 1 A: reset" and so on, so a test sees what a
//   program did to a chip that is not the board.
//
// Time, as on the chip
//   - A write goes into the chip's buffer and the engine takes it from there,
//     each command when it starts and each data byte of a clocked write as its
//     first bit goes out, one bit in 2 x (1 + divisor) / 12 MHz. The OUT
//     transfer ends once the buffer has taken the last byte: at once while
//     there is room, else when the engine has clocked enough of what came
//     before. A long gate pulse thus holds the host for what it costs.
//   - An answer byte is there for the host once its last bit is clocked in.
//     The chip sends a packet (two modem-status bytes, then data) as soon as
//     it holds a full one, otherwise when its latency timer expires, counted
//     from the last packet it sent, with whatever it holds then, perhaps
//     nothing. An IN transfer ends with its first short packet, so an answer
//     still being clocked in when the timer expires reaches the host in parts.
//   - The two channels share the board's clock: the commands written to one
//     start once the other's clocking has ended.
//   - Waiting is not slept: the host's clock moves on by the wait, and the
//     board stays that much ahead of the wall clock, so the chips see the time
//     pass as on a real board while a test or benchmark runs at full speed.
//     korva_usb_standin_* below tell how much waiting the host has been spared.
//     One wait is slept: an IN transfer's that brings nothing, with no answer
//     on its way. A host asking for an answer that never comes gives up on its
//     own clock, and on the board that must take as long (see In).
//
// Vendor requests
//   Reset, the purges (as libftdi1 numbers them: 1 drops the host's data
//   towards the chip, 2 the chip's data towards the host), modem control, flow
//   control, baud rate, data characteristics, event and error characters,
//   latency timer (set and get), bit mode, pin read and modem-status poll.
//   Reset, latency and bit mode reach the board ("A: reset", "A: latency 16",
//   "A: bitmode 00 00"); the baud rate shows as "A: baudrate" with the request's
//   value and index in hex; anything else a real chip does not know stalls, and
//   so does a request a test names through korva_usb_standin_stall_request.
//
// A pulled cable (KORVA_SIM_UNPLUG_AFTER, as on the simulated board)
//   Every call on a handle opened before it fails with LIBUSB_ERROR_NO_DEVICE, as
//   libusb reports a device that has gone. The next enumeration stands for the
//   cable being plugged in again: it finds the board, and a new open works.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

// Only the libusb entry points leave this library: the simulated board inside
// must not meet the program's own copy of it.
#pragma GCC visibility push(default)
#include <libusb.h>
extern "C" double korva_usb_standin_latency_ms();
extern "C" long korva_usb_standin_timer_waits();
extern "C" double korva_usb_standin_write_wait_ms();
extern "C" double korva_usb_standin_board_ms();
extern "C" void korva_usb_standin_stall_request(int request);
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
    bool           autoDetach = false;   // claims detach the kernel's driver, releases attach it
    bool           claimed[2] = {false, false};
    FT_HANDLE      board[2] = {nullptr, nullptr};   // the channel opened on the simulated board
};

namespace {

constexpr uint16_t kVendor = 0x0403;
constexpr uint8_t  kBusNumber = 1;
constexpr uint8_t  kFirstAddress = 2;
constexpr int      kInterfaces = 2;   // at most, on any variant
constexpr int      kMaxChips = 4;
constexpr int      kStatusBytes = 2;
constexpr uint8_t  kDefaultLatencyMs = 16;

struct Variant {
    const char* name;
    uint16_t    productId;     // idProduct
    uint16_t    revision;      // bcdDevice: libftdi1 reads the chip type from it
    int         interfaces;    // one per channel
    bool        board;         // chip 0 carries the simulated board
    int         packetSize;    // bulk wMaxPacketSize; libftdi1 strips status bytes by it
    size_t      writeBuffer;   // bytes from the host the chip holds before the engine takes them
    const char* product;
    bool        highSpeed;
    // First modem-status byte: CTS and DSR up, the low nibble telling the bus
    // speed. The second says the transmitter is empty.
    uint8_t     modemStatus[kStatusBytes];
};

constexpr Variant kVariants[] = {
    {"FT2232H", 0x6010, 0x0700, 2, true, 512, 4096, "Dual RS232-HS", true, {0x32, 0x60}},
    {"FT2232D", 0x6010, 0x0500, 2, true, 64, 384, "Dual RS232", false, {0x31, 0x60}},
    {"FT232R", 0x6001, 0x0600, 1, false, 64, 256, "FT232R USB UART", false, {0x31, 0x60}},
};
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
constexpr uint16_t kFlushToChip = 1;   // libftdi1's SIO_TCOFLUSH
constexpr uint16_t kFlushToHost = 2;   // libftdi1's SIO_TCIFLUSH

constexpr uint8_t kManufacturerString = 1;
constexpr uint8_t kProductString = 2;

// What the chip itself keeps per channel, apart from the MPSSE engine. At
// power-up its latency timer has long run out.
struct ChannelState {
    uint8_t latencyMs = kDefaultLatencyMs;
    double  lastPacketMs = -std::numeric_limits<double>::infinity();
    // Whether the answer to the host's last write has been counted as held
    // back by the latency timer (it may reach the host in several parts).
    bool    answerHeld = false;
};

struct ConfigHolder {
    libusb_config_descriptor            config{};
    libusb_interface                    interfaces[kInterfaces]{};
    libusb_interface_descriptor         settings[kInterfaces]{};
    libusb_endpoint_descriptor          endpoints[kInterfaces][2]{};
};

const Variant& VariantFromEnvironment()
{
    const char* text = std::getenv("KORVA_SIM_USB_VARIANT");
    for (const Variant& variant : kVariants)
        if (text != nullptr && std::strcmp(text, variant.name) == 0)
            return variant;
    return kVariants[0];
}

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
    Bus()
        : m_chips(SettingFromEnvironment("KORVA_SIM_USB_CHIPS", 1, 0, kMaxChips)),
          m_variant(VariantFromEnvironment())
    {
        sim::SetUsbTiming(true);
        sim::SetHighSpeedChip(m_variant.highSpeed);
    }

    std::recursive_mutex& Lock() { return m_lock; }

    const Variant& Chip() const { return m_variant; }

    // --- Enumeration

    std::vector<libusb_device*> Enumerate()
    {
        std::vector<libusb_device*> found;
        for (int chip = 0; chip < m_chips; ++chip) {
            if (Wired(chip) && !BoardOnBus())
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
        if (!Wired(h->dev->chip))
            return true;
        return h->generation == m_generation && !sim::Unplugged();
    }

    bool Present(const libusb_device* dev) const
    {
        return !Wired(dev->chip) || (dev->generation == m_generation && !sim::Unplugged());
    }

    int Claim(libusb_device_handle* h, int interface)
    {
        if (!HasInterface(interface))
            return LIBUSB_ERROR_NOT_FOUND;
        if (h->claimed[interface])
            return LIBUSB_SUCCESS;
        if (!Alive(h))
            return LIBUSB_ERROR_NO_DEVICE;
        const int chip = h->dev->chip;
        if (m_serialDriver[chip][interface]) {
            if (!h->autoDetach)
                return LIBUSB_ERROR_BUSY;
            MoveSerialDriver(h, interface, false);
        }
        if (Wired(chip)) {
            const FT_STATUS status = Board().Open(interface, &h->board[interface]);
            if (status == FT_DEVICE_NOT_OPENED)
                return LIBUSB_ERROR_BUSY;
            if (status != FT_OK)
                return LIBUSB_ERROR_NO_DEVICE;
        } else {
            if (m_claimedBy[chip][interface] != nullptr)
                return LIBUSB_ERROR_BUSY;
            sim::TraceUsb(Name(h, interface) + ": open");
        }
        h->claimed[interface] = true;
        m_claimedBy[chip][interface] = h;
        return LIBUSB_SUCCESS;
    }

    // A handle's release, or its close (which binds no driver again).
    int Release(libusb_device_handle* h, int interface, bool closing)
    {
        if (!HasInterface(interface) || !h->claimed[interface])
            return LIBUSB_ERROR_NOT_FOUND;
        h->claimed[interface] = false;
        if (m_claimedBy[h->dev->chip][interface] == h)
            m_claimedBy[h->dev->chip][interface] = nullptr;
        int rc = LIBUSB_SUCCESS;
        if (!Wired(h->dev->chip)) {
            sim::TraceUsb(Name(h, interface) + ": close");
        } else if (h->board[interface] == nullptr) {
            rc = Alive(h) ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
        } else {
            const FT_STATUS status = Board().Close(h->board[interface]);
            h->board[interface] = nullptr;
            rc = status == FT_OK ? LIBUSB_SUCCESS : LIBUSB_ERROR_NO_DEVICE;
        }
        if (h->autoDetach && !closing)
            MoveSerialDriver(h, interface, true);
        return rc;
    }

    // --- The kernel's serial driver

    int SerialDriverActive(const libusb_device_handle* h, int interface) const
    {
        if (!Alive(h))
            return LIBUSB_ERROR_NO_DEVICE;
        if (!HasInterface(interface))
            return LIBUSB_ERROR_NOT_FOUND;
        return m_serialDriver[h->dev->chip][interface] ? 1 : 0;
    }

    // Takes the kernel's serial driver off an interface, or binds it again.
    int MoveSerialDriver(const libusb_device_handle* h, int interface, bool attach)
    {
        if (!Alive(h))
            return LIBUSB_ERROR_NO_DEVICE;
        if (!HasInterface(interface))
            return LIBUSB_ERROR_INVALID_PARAM;
        bool& bound = m_serialDriver[h->dev->chip][interface];
        if (!attach && !bound)
            return LIBUSB_ERROR_NOT_FOUND;
        if (attach && (bound || m_claimedBy[h->dev->chip][interface] != nullptr))
            return LIBUSB_ERROR_BUSY;
        bound = attach;
        sim::TraceUsb(Name(h, interface) + (attach ? ": attach" : ": detach"));
        return LIBUSB_SUCCESS;
    }

    void StallRequest(int request) { m_stalledRequest = request; }

    // --- Control transfers

    int Control(libusb_device_handle* h, uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                unsigned char* data, uint16_t length)
    {
        if (!Alive(h))
            return LIBUSB_ERROR_NO_DEVICE;
        if ((type != kVendorOut && type != kVendorIn) || request == m_stalledRequest)
            return LIBUSB_ERROR_PIPE;
        // The low byte of wIndex names the port: 1 = A, 2 = B (0 means A too).
        const int port = (index & 0xFF) <= 1 ? 0 : (index & 0xFF) - 1;
        if (!HasInterface(port))
            return LIBUSB_ERROR_PIPE;
        ChannelState& channel = m_channels[h->dev->chip][port];
        const bool wired = Wired(h->dev->chip);
        FT_HANDLE board = wired ? h->board[port] : nullptr;
        // A chip with nothing behind it has no board to trace the calls.
        const auto traceUnwired = [&](const std::string& call) {
            if (!wired)
                sim::TraceUsb(Name(h, port) + ": " + call);
        };

        if (type == kVendorIn) {
            switch (request) {
            case kReqPollModemStatus:
                return Answer(data, length, m_variant.modemStatus, kStatusBytes);
            case kReqGetLatency:
                return Answer(data, length, &channel.latencyMs, 1);
            case kReqReadPins: {
                const uint8_t pins = wired ? sim::PinState(port).lowValue : 0xFF;
                return Answer(data, length, &pins, 1);
            }
            default:
                return LIBUSB_ERROR_PIPE;
            }
        }

        switch (request) {
        case kReqReset:
            if (value == kResetSio) {
                traceUnwired("reset");
                return Status(board == nullptr ? FT_OK : Board().ResetDevice(board));
            }
            if (value == kFlushToChip) {
                if (board != nullptr)
                    sim::DropUnsent(port);
                return LIBUSB_SUCCESS;
            }
            if (value == kFlushToHost) {
                if (board != nullptr)
                    sim::DropPending(port);
                return LIBUSB_SUCCESS;
            }
            return LIBUSB_ERROR_PIPE;
        case kReqSetLatency:
            channel.latencyMs = static_cast<uint8_t>(value & 0xFF);
            traceUnwired("latency " + std::to_string(channel.latencyMs));
            return Status(board == nullptr ? FT_OK : Board().SetLatencyTimer(board, channel.latencyMs));
        case kReqSetBitMode:
            traceUnwired("bitmode " + Hex(value & 0xFF) + " " + Hex(value >> 8));
            return Status(board == nullptr ? FT_OK
                                           : Board().SetBitMode(board, static_cast<UCHAR>(value & 0xFF),
                                                                static_cast<UCHAR>(value >> 8)));
        case kReqBaudRate:
            // The chip's serial side: nothing on the board depends on it, but a
            // program that sets it has taken the chip for a serial port.
            sim::TraceUsb(Name(h, port) + ": baudrate " + Hex(value, 4) + " " + Hex(index, 4));
            return LIBUSB_SUCCESS;
        case kReqModemCtrl:
        case kReqFlowCtrl:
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
        for (int port = 0; port < m_variant.interfaces; ++port) {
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
    long   TimerWaits() const { return m_timerWaits; }
    double WriteWaitedMs() const { return m_writeWaitedMs; }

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

    bool Wired(int chip) const { return chip == 0 && m_variant.board; }

    bool HasInterface(int interface) const { return interface >= 0 && interface < m_variant.interfaces; }

    // How the trace names a channel: the board's as the board does, another
    // chip's with its place on the bus.
    std::string Name(const libusb_device_handle* h, int port) const
    {
        const std::string channel(1, static_cast<char>('A' + port));
        return Wired(h->dev->chip) ? channel : "chip " + std::to_string(h->dev->chip) + " " + channel;
    }

    static std::string Hex(unsigned value, int digits = 2)
    {
        char text[8];
        std::snprintf(text, sizeof text, "%0*X", digits, value);
        return text;
    }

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
            for (int i = 0; i < kInterfaces; ++i) {
                m_serialDriver[0][i] = true;   // the kernel binds its driver to the new device
                m_claimedBy[0][i] = nullptr;
            }
        }
        return devices > 0;
    }

    int Out(libusb_device_handle* h, int port, const unsigned char* data, int length, int* transferred)
    {
        if (!h->claimed[port])
            return LIBUSB_ERROR_IO;
        if (!Wired(h->dev->chip)) {
            *transferred = length;   // nothing behind it takes the bytes anywhere
            return LIBUSB_SUCCESS;
        }
        DWORD written = 0;
        if (Board().Write(h->board[port], data, static_cast<DWORD>(length), &written) != FT_OK)
            return LIBUSB_ERROR_NO_DEVICE;
        *transferred = static_cast<int>(written);
        m_channels[h->dev->chip][port].answerHeld = false;
        const double room = sim::BufferRoomAtMs(port, m_variant.writeBuffer);
        const double now = sim::HostNowMs();
        if (room > now) {
            sim::PassTime(room - now);
            m_writeWaitedMs += room - now;
        }
        return LIBUSB_SUCCESS;
    }

    int In(libusb_device_handle* h, int port, unsigned char* data, int length, int* transferred,
           unsigned int timeoutMs)
    {
        if (!h->claimed[port])
            return LIBUSB_ERROR_IO;
        const bool wired = Wired(h->dev->chip);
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
        const size_t payload = static_cast<size_t>(m_variant.packetSize - kStatusBytes);
        const auto readyBy = [&](double ms) { return wired ? sim::ReadyBytes(port, ms) : size_t{0}; };
        const auto readyAt = [&](size_t index) {
            return wired ? sim::ReadyAtMs(port, index) : std::numeric_limits<double>::infinity();
        };

        const double start = sim::HostNowMs();
        const double deadline = timeoutMs != 0 ? start + timeoutMs : std::numeric_limits<double>::infinity();
        double at = start;
        size_t taken = 0;                // answer bytes in the packets so far
        std::vector<size_t> packets;     // data bytes of each packet
        bool timedOut = false;
        bool heldByTimer = false;        // the last packet carried data that waited for an expiry
        for (int used = 0; length - used >= kStatusBytes;) {
            const size_t room = std::min(static_cast<size_t>(length - used - kStatusBytes), payload);
            const double expiry = channel.lastPacketMs + channel.latencyMs;
            const double fullAt = room == payload ? std::max(at, readyAt(taken + payload - 1))
                                                  : std::numeric_limits<double>::infinity();
            const bool full = fullAt <= std::max(at, expiry);
            const double sentAt = full ? fullAt : std::max(at, expiry);
            if (sentAt > deadline) {
                timedOut = true;
                at = deadline;
                break;
            }
            const size_t n = full ? payload : std::min(room, readyBy(sentAt) - taken);
            heldByTimer = !full && n > 0 && readyAt(taken) < expiry;
            at = channel.lastPacketMs = sentAt;
            packets.push_back(n);
            taken += n;
            used += kStatusBytes + static_cast<int>(n);
            if (!full)
                break;   // a short packet ends the transfer
        }
        // A transfer that brought nothing, with no answer on its way either, is
        // a host asking for something that will not come. It may keep asking
        // until a deadline on its own clock, so that wait is slept: modelled,
        // every such poll would move the board on by a latency period for a
        // few microseconds of the host's, and a second's deadline by a day.
        const bool nothingComing = taken == 0 && (!wired || sim::PendingBytes(port) == 0);
        if (at > start && nothingComing) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(at - start));
        } else if (at > start) {
            sim::PassTime(at - start);
            m_latencyWaitedMs += at - start;
        }
        // The waits the latency timer causes, as the host would feel them with a
        // chip it kept asking: each answer it held back counts once, however
        // many parts it came in and whether the host was already waiting; an
        // expiry the host waited for that brought nothing, with no answer on its
        // way either, counts too.
        if (heldByTimer && !channel.answerHeld) {
            channel.answerHeld = true;
            ++m_timerWaits;
        } else if (nothingComing && at > start && !timedOut) {
            ++m_timerWaits;
        }

        std::vector<uint8_t> bytes(taken);
        if (taken > 0) {
            DWORD got = 0;
            if (Board().Read(h->board[port], bytes.data(), static_cast<DWORD>(taken), &got) != FT_OK)
                return LIBUSB_ERROR_NO_DEVICE;
            bytes.resize(got);
        }
        size_t from = 0;
        int out = 0;
        for (size_t n : packets) {
            n = std::min(n, bytes.size() - from);
            std::copy_n(m_variant.modemStatus, kStatusBytes, data + out);
            std::copy_n(bytes.data() + from, n, data + out + kStatusBytes);
            out += kStatusBytes + static_cast<int>(n);
            from += n;
        }
        *transferred = out;
        return timedOut ? LIBUSB_ERROR_TIMEOUT : LIBUSB_SUCCESS;
    }

    std::recursive_mutex m_lock;
    const int m_chips;
    const Variant& m_variant;
    int m_generation = 0;
    // Waiting the host was spared, in board time: for IN transfers (and the waits
    // for the latency timer among them, counted as In says), and for room in
    // the chip's buffer.
    double m_latencyWaitedMs = 0.0;
    long   m_timerWaits = 0;
    double m_writeWaitedMs = 0.0;
    ChannelState m_channels[kMaxChips][kInterfaces];
    bool m_serialDriver[kMaxChips][kInterfaces] = {{true, true}, {true, true}, {true, true}, {true, true}};
    const libusb_device_handle* m_claimedBy[kMaxChips][kInterfaces] = {};
    int m_stalledRequest = -1;
    std::deque<libusb_transfer*> m_completed;
};

Bus& TheBus()
{
    static Bus* bus = new Bus;   // lives until exit: libftdi1 may still call in from destructors
    return *bus;
}

void FillDeviceDescriptor(libusb_device_descriptor* desc, const Variant& variant)
{
    *desc = libusb_device_descriptor{};
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bcdUSB = 0x0200;
    desc->bDeviceClass = 0;
    desc->bMaxPacketSize0 = 8;
    desc->idVendor = kVendor;
    desc->idProduct = variant.productId;
    desc->bcdDevice = variant.revision;
    desc->iManufacturer = kManufacturerString;
    desc->iProduct = kProductString;
    desc->iSerialNumber = 0;
    desc->bNumConfigurations = 1;
}

ConfigHolder* NewConfig(const Variant& variant)
{
    auto* holder = new ConfigHolder;
    libusb_config_descriptor& config = holder->config;
    config.bLength = LIBUSB_DT_CONFIG_SIZE;
    config.bDescriptorType = LIBUSB_DT_CONFIG;
    config.wTotalLength = static_cast<uint16_t>(LIBUSB_DT_CONFIG_SIZE
        + variant.interfaces * (LIBUSB_DT_INTERFACE_SIZE + 2 * LIBUSB_DT_ENDPOINT_SIZE));
    config.bNumInterfaces = static_cast<uint8_t>(variant.interfaces);
    config.bConfigurationValue = kConfigurationValue;
    config.bmAttributes = 0x80;   // bus powered
    config.MaxPower = 45;         // 90 mA in 2 mA units
    config.interface = holder->interfaces;
    for (int i = 0; i < variant.interfaces; ++i) {
        libusb_interface_descriptor& setting = holder->settings[i];
        setting.bLength = LIBUSB_DT_INTERFACE_SIZE;
        setting.bDescriptorType = LIBUSB_DT_INTERFACE;
        setting.bInterfaceNumber = static_cast<uint8_t>(i);
        setting.bNumEndpoints = 2;
        setting.bInterfaceClass = LIBUSB_CLASS_VENDOR_SPEC;
        setting.bInterfaceSubClass = LIBUSB_CLASS_VENDOR_SPEC;
        setting.bInterfaceProtocol = LIBUSB_CLASS_VENDOR_SPEC;
        setting.iInterface = kProductString;
        setting.endpoint = holder->endpoints[i];
        const uint8_t addresses[2] = {kBulkIn[i], kBulkOut[i]};
        for (int e = 0; e < 2; ++e) {
            libusb_endpoint_descriptor& endpoint = holder->endpoints[i][e];
            endpoint.bLength = LIBUSB_DT_ENDPOINT_SIZE;
            endpoint.bDescriptorType = LIBUSB_DT_ENDPOINT;
            endpoint.bEndpointAddress = addresses[e];
            endpoint.bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
            endpoint.wMaxPacketSize = static_cast<uint16_t>(variant.packetSize);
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
    FillDeviceDescriptor(desc, TheBus().Chip());
    return LIBUSB_SUCCESS;
}

int LIBUSB_CALL libusb_get_config_descriptor(libusb_device*, uint8_t config_index,
                                             libusb_config_descriptor** config)
{
    if (config_index != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    ConfigHolder* holder = NewConfig(TheBus().Chip());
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
            TheBus().Release(dev_handle, i, true);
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

int LIBUSB_CALL libusb_kernel_driver_active(libusb_device_handle* dev_handle, int interface_number)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return TheBus().SerialDriverActive(dev_handle, interface_number);
}

int LIBUSB_CALL libusb_detach_kernel_driver(libusb_device_handle* dev_handle, int interface_number)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return TheBus().MoveSerialDriver(dev_handle, interface_number, false);
}

int LIBUSB_CALL libusb_attach_kernel_driver(libusb_device_handle* dev_handle, int interface_number)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return TheBus().MoveSerialDriver(dev_handle, interface_number, true);
}

int LIBUSB_CALL libusb_set_auto_detach_kernel_driver(libusb_device_handle* dev_handle, int enable)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    dev_handle->autoDetach = enable != 0;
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
    return TheBus().Release(dev_handle, interface_number, false);
}

int LIBUSB_CALL libusb_get_string_descriptor_ascii(libusb_device_handle* dev_handle, uint8_t desc_index,
                                                   unsigned char* data, int length)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    if (!TheBus().Alive(dev_handle))
        return LIBUSB_ERROR_NO_DEVICE;
    if (desc_index == 0 || data == nullptr || length <= 0)
        return LIBUSB_ERROR_INVALID_PARAM;
    if (desc_index != kManufacturerString && desc_index != kProductString)
        return LIBUSB_ERROR_PIPE;
    const std::string text = desc_index == kManufacturerString ? "FTDI" : TheBus().Chip().product;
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

// Not libusb: the waiting the host has been spared so far, in board time, for a
// test or benchmark that puts it beside the work that caused it. IN transfers
// waiting for answers, and how many waits for the latency timer they hold: one
// for each answer the timer held back, one for each expiry that brought nothing
// (those it slept, and spared nothing of).
double korva_usb_standin_latency_ms()
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return TheBus().LatencyWaitedMs();
}

long korva_usb_standin_timer_waits()
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return TheBus().TimerWaits();
}

// OUT transfers waiting for room in the chip's buffer:
double korva_usb_standin_write_wait_ms()
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return TheBus().WriteWaitedMs();
}

// Where the host stands on the board's clock: the wall clock since its first
// call, plus every wait it was spared.
double korva_usb_standin_board_ms()
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    return sim::HostNowMs();
}

// Every chip on the bus stalls that vendor request (bRequest) from now on, as
// one in a bad state does; -1 stalls none again.
void korva_usb_standin_stall_request(int request)
{
    std::lock_guard<std::recursive_mutex> lock(TheBus().Lock());
    TheBus().StallRequest(request);
}

} // extern "C"
