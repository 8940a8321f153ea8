// The simulated controller board: devices and handles, the wiring between the
// MPSSE channels and the sensor chips, the board clock, records and trace.
#include "platform/d2xx/SimBoard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>

#include "platform/d2xx/Backend.h"
#include "platform/d2xx/SimMpsse.h"

namespace sim {
namespace {

// These are device indices: the board's two MPSSE channels are devices 0 and 1.
constexpr int      kChannelA = 0;
constexpr int      kChannelB = 1;
// The two sensor chips are wired to channel A's select pins and to channel B's shared lines.
constexpr int      kChips = 2;
// Only devices below this index get the board as their wiring. Any extra device made by
// SetDeviceCount has an engine that is wired to nothing.
constexpr int      kBoardDevices = 2;
constexpr uint32_t kDefaultSerials[kChips] = {1200, 1201};
constexpr double   kDefaultDoseRate = 0.05;   // rad/s: a few Hz per second on screen
// 8 << 20 is 8,388,608 bytes. The transfer records and the trace lines are each kept under this
// size by dropping their oldest entries.
constexpr size_t   kRecordLimitBytes = 8u << 20;

// Channel A
constexpr uint8_t kPinClock = 0x01;
// These are low-byte pins. The clock and the data pin read low while they are inputs (Level with
// floatsHigh false).
constexpr uint8_t kPinData = 0x02;
// Select pin for each chip, active low: chip 0 on 0x10, chip 1 on 0x08. A select pin left as an
// input floats high, so that chip is deselected.
constexpr uint8_t kPinSelect[kChips] = {0x10, 0x08};
// Channel B
constexpr uint8_t kPinGate = 0x02;
// These are channel B low-byte pins. Each one reads low while it is an input.
constexpr uint8_t kPinStrobe = 0x20;
constexpr uint8_t kPinProgram = 0x80;

// Board settings read once from the environment. An unplugAfter of -1 means the board never
// unplugs by itself.
struct Settings {
    int      devices = kBoardDevices;
    ChipKind kind = ChipKind::KRV21A;
    uint32_t serials[kChips] = {kDefaultSerials[0], kDefaultSerials[1]};
    double   doseRate = kDefaultDoseRate;
    std::string tracePath;
    long     unplugAfter = -1;
};

// Every variable is optional, and a value that does not parse leaves the default. For
// KORVA_SIM_CHIP, only the exact text "KRV-31A" selects KRV31A; anything else gives KRV21A.
Settings FromEnvironment()
{
    Settings s;
    if (const char* chip = std::getenv("KORVA_SIM_CHIP"))
        s.kind = std::strcmp(chip, "KRV-31A") == 0 ? ChipKind::KRV31A : ChipKind::KRV21A;
    // Both serials must be given, as two decimal numbers joined by a comma with nothing after
    // them. For example, "5,7" sets 5 and 7, while "5" or "5,7x" keeps both defaults. Each value
    // is masked with Chip::kSerialMask.
    if (const char* serials = std::getenv("KORVA_SIM_SERIALS")) {
        char* end = nullptr;
        const unsigned long first = std::strtoul(serials, &end, 10);
        if (end != serials && *end == ',') {
            const char* second = end + 1;
            const unsigned long other = std::strtoul(second, &end, 10);
            if (end != second && *end == '\0') {
                s.serials[0] = static_cast<uint32_t>(first) & Chip::kSerialMask;
                s.serials[1] = static_cast<uint32_t>(other) & Chip::kSerialMask;
            }
        }
    }
    if (const char* rate = std::getenv("KORVA_SIM_DOSE_RATE")) {
        char* end = nullptr;
        const double value = std::strtod(rate, &end);
        // A negative rate is ignored. Text after the number is not checked, so "0.2x" is read as
        // 0.2.
        if (end != rate && value >= 0.0)
            s.doseRate = value;
    }
    if (const char* trace = std::getenv("KORVA_SIM_TRACE"))
        s.tracePath = trace;
    if (const char* after = std::getenv("KORVA_SIM_UNPLUG_AFTER")) {
        char* end = nullptr;
        const long value = std::strtol(after, &end, 10);
        // Only a count of zero or more is taken; text after the number is ignored.
        if (end != after && value >= 0)
            s.unplugAfter = value;
    }
    return s;
}

// Renders each byte as a space plus two upper-case hex digits. For example, {0x8A, 0x01} gives "
// 8A 01", which trace lines append directly after the device name and direction.
std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

// Stands in for the whole board. It answers the D2XX-shaped calls on its devices and is the wiring
// each channel's MPSSE engine calls back into. Pin changes and clock cycles reach the two chips
// through this wiring. It keeps the board clock, and it records every transfer and trace line.
class Board final : public MpsseWiring {
public:
    explicit Board(const Settings& settings)
        : m_settings(settings)
    {
        SetDeviceCount(settings.devices);
        BuildChips();
        m_unplugAfter = settings.unplugAfter;
        // The trace file is opened in "w" mode, so it starts empty. If the open fails, m_trace
        // stays null and lines go only to memory and the observer.
        if (!settings.tracePath.empty())
            m_trace = std::fopen(settings.tracePath.c_str(), "w");
    }

    ~Board() override
    {
        if (m_trace)
            std::fclose(m_trace);
    }

    // --- Library calls

    FT_STATUS CreateDeviceInfoList(DWORD* numDevices)
    {
        SyncCall();
        // An unplug made by TransferAllowed (replug on enumerate) ends at the next device count.
        // After sim::Unplug, the board stays unplugged until Replug is called.
        if (m_unplugged && m_replugOnEnumerate)
            Replug();
        *numDevices = m_unplugged ? 0 : static_cast<DWORD>(m_devices.size());
        Trace("devices " + std::to_string(*numDevices));
        return FT_OK;
    }

    FT_STATUS Open(int index, FT_HANDLE* handle)
    {
        SyncCall();
        if (m_unplugged || index < 0 || index >= static_cast<int>(m_devices.size())) {
            Trace(Name(index) + ": open error");
            return FT_DEVICE_NOT_FOUND;
        }
        Device& device = *m_devices[index];
        // A device is open through at most one handle. A second Open fails until the first handle
        // is closed or the board is unplugged.
        if (device.open) {
            Trace(Name(index) + ": open error");
            return FT_DEVICE_NOT_OPENED;
        }
        device.open = true;
        // The handle remembers the generation it was opened in. Unplug bumps the generation, so
        // every older handle then fails with FT_IO_ERROR.
        m_handles.push_back(std::make_unique<Handle>(Handle{index, m_generation}));
        *handle = m_handles.back().get();
        Trace(Name(index) + ": open");
        return FT_OK;
    }

    FT_STATUS Close(FT_HANDLE h)
    {
        SyncCall();
        auto it = std::find_if(m_handles.begin(), m_handles.end(),
                               [&](const std::unique_ptr<Handle>& p) { return p.get() == h; });
        if (it == m_handles.end()) {
            Trace("?: close error");
            return FT_INVALID_HANDLE;
        }
        // The handle is copied before erase destroys it. A stale handle is still removed, but its
        // device's open flag is left as Unplug set it.
        const Handle handle = **it;
        m_handles.erase(it);
        if (handle.generation != m_generation || m_unplugged) {
            Trace(Name(handle.device) + ": close error");
            return FT_IO_ERROR;
        }
        m_devices[handle.device]->open = false;
        Trace(Name(handle.device) + ": close");
        return FT_OK;
    }

    FT_STATUS ResetDevice(FT_HANDLE h)
    {
        Device* device = nullptr;
        // This pattern relies on FT_OK being zero: any other status from Resolve returns at once.
        if (FT_STATUS status = Resolve(h, "reset", &device))
            return status;
        // Besides purging the engine, the write timing is dropped, so BufferRoomAt no longer waits
        // on bytes written before the reset.
        device->engine.Purge();
        device->ForgetWrites();
        Trace(device->name + ": reset");
        return FT_OK;
    }

    FT_STATUS SetLatencyTimer(FT_HANDLE h, UCHAR latencyMs)
    {
        Device* device = nullptr;
        if (FT_STATUS status = Resolve(h, "latency", &device))
            return status;
        device->latencyMs = latencyMs;
        Trace(device->name + ": latency " + std::to_string(latencyMs));
        return FT_OK;
    }

    FT_STATUS SetBitMode(FT_HANDLE h, UCHAR mask, UCHAR mode)
    {
        Device* device = nullptr;
        if (FT_STATUS status = Resolve(h, "bitmode", &device))
            return status;
        device->engine.SetBitMode(mask, mode);
        device->untaken = 0;   // a half-received command is dropped
        const uint8_t args[2] = {mask, mode};
        Trace(device->name + ": bitmode" + Hex(args, 2));
        return FT_OK;
    }

    FT_STATUS GetQueueStatus(FT_HANDLE h, DWORD* rxBytes)
    {
        Device* device = nullptr;
        if (FT_STATUS status = Resolve(h, "queue", &device))
            return status;
        *rxBytes = static_cast<DWORD>(device->engine.Pending());
        Trace(device->name + ": queue " + std::to_string(*rxBytes));
        return FT_OK;
    }

    FT_STATUS Write(FT_HANDLE h, const uint8_t* data, DWORD count, DWORD* written)
    {
        Device* device = nullptr;
        if (FT_STATUS status = Resolve(h, "write", &device))
            return status;
        if (!TransferAllowed()) {
            Trace(device->name + ": write error");
            return FT_IO_ERROR;
        }
        Trace(device->name + ">" + Hex(data, count));
        Record(device->index, true, data, count);
        // Bytes are counted as untaken only under USB timing. BytesTaken then moves them into
        // takenAt as the engine consumes them.
        if (m_usbTiming && device->engine.mpsse)
            device->untaken += count;   // outside MPSSE mode the bytes go straight out
        device->engine.Write(data, count);
        *written = count;
        return FT_OK;
    }

    FT_STATUS Read(FT_HANDLE h, uint8_t* data, DWORD count, DWORD* returned)
    {
        Device* device = nullptr;
        if (FT_STATUS status = Resolve(h, "read", &device))
            return status;
        if (!TransferAllowed()) {
            Trace(device->name + ": read error");
            return FT_IO_ERROR;
        }
        size_t n = count;
        // ShortenNextRead applies to one read only: the limit is cleared as soon as it is used.
        if (m_shortRead >= 0) {
            n = std::min<size_t>(n, static_cast<size_t>(m_shortRead));
            m_shortRead = -1;
        }
        // Take may hand back fewer bytes than asked. The count returned, and the bytes recorded
        // and traced, are what it gave.
        n = device->engine.Take(data, n);
        *returned = static_cast<DWORD>(n);
        Trace(device->name + "<" + Hex(data, n));
        Record(device->index, false, data, n);
        return FT_OK;
    }

    // Adds the wait to both clocks. This keeps the lead the engines have over the host, where
    // PassTime only brings m_now up to m_host. For example, Wait(16) adds 0.016 s to each.
    void Wait(DWORD milliseconds)
    {
        SyncCall();
        m_now += milliseconds / 1000.0;
        m_host += milliseconds / 1000.0;
    }

    // --- Test interface

    void SetDeviceCount(int count)
    {
        // Clearing the handles destroys them too, so any handle the caller still holds now fails
        // with FT_INVALID_HANDLE. A negative count leaves no devices.
        m_devices.clear();
        m_handles.clear();
        for (int i = 0; i < std::max(count, 0); ++i) {
            m_devices.push_back(std::make_unique<Device>(i, i < kBoardDevices ? this : nullptr));
            m_devices.back()->engine.highSpeedChip = m_highSpeedChip;
        }
    }

    // The flag is also kept for devices made by a later SetDeviceCount.
    void SetHighSpeedChip(bool highSpeed)
    {
        m_highSpeedChip = highSpeed;
        for (auto& device : m_devices)
            device->engine.highSpeedChip = highSpeed;
    }

    void SetRealTime(bool follow)
    {
        // Sync first counts the time already passed under the old mode. When real time is turned
        // on, the wall start is set so the wall clock reads m_now, and the board clock does not
        // jump.
        Sync();
        m_realTime = follow;
        if (follow) {
            m_wallStarted = true;
            m_wallStart = std::chrono::steady_clock::now() - ToDuration(m_now);
        }
    }

    void AdvanceTime(double ms)
    {
        Sync();
        if (ms > 0.0) {
            m_now += ms / 1000.0;
            m_host += ms / 1000.0;
        }
    }

    double NowMs()
    {
        Sync();
        return m_now * 1000.0;
    }

    // Restarts the count. With 3, three transfers succeed and the fourth unplugs the board and
    // fails; a negative value turns it off.
    void SetUnplugAfter(long transfers)
    {
        m_transfers = 0;
        m_unplugAfter = transfers;
    }

    void Unplug(bool replugOnEnumerate)
    {
        // Every open device is closed and its engine is returned to power-up state. The handles
        // stay in m_handles, so Close on them still finds them and reports FT_IO_ERROR.
        m_unplugged = true;
        m_replugOnEnumerate = replugOnEnumerate;
        ++m_generation;
        for (auto& device : m_devices) {
            device->open = false;
            device->engine.PowerUp();
            device->ForgetWrites();
        }
    }

    void Replug() { m_unplugged = false; }
    bool Unplugged() const { return m_unplugged; }
    // After this many transfers succeed, the next one fails once. With 0, the very next read or
    // write fails. A negative value is taken as 0.
    void FailTransfer(long after) { m_failAfter = std::max(after, 0L); }
    void ShortenNextRead(long keep) { m_shortRead = std::max(keep, 0L); }
    void Note(const std::string& line) { Trace(line); }

    void SetTraceObserver(std::function<void(const std::string&)> observer)
    {
        m_traceObserver = std::move(observer);
    }

    std::vector<Transfer> Transfers() const { return {m_records.begin(), m_records.end()}; }
    std::vector<std::string> TraceLines() const { return {m_lines.begin(), m_lines.end()}; }

    // Empties the transfer records and the trace lines kept in memory. The trace file and the
    // observer are left as they are.
    void ClearRecords()
    {
        m_records.clear();
        m_lines.clear();
        m_recordBytes = 0;
    }

    // An out-of-range channel gives a default ChannelState.
    ChannelState Channel(int channel) const
    {
        ChannelState state;
        if (channel < 0 || channel >= static_cast<int>(m_devices.size()))
            return state;
        const Device& device = *m_devices[channel];
        const MpsseEngine& e = device.engine;
        state.pins = Pins{e.lowValue, e.lowDir, e.highValue, e.highDir};
        state.divisor = e.divisor;
        state.loopback = e.loopback;
        state.mpsse = e.mpsse;
        state.bitModeMask = e.bitModeMask;
        state.latencyMs = device.latencyMs;
        state.open = device.open;
        return state;
    }

    // Both chips are rebuilt from m_settings. A serial or register set on the old chips through
    // ChipAt is not carried over.
    void SetChipKind(ChipKind kind)
    {
        Sync();
        m_settings.kind = kind;
        BuildChips();
    }

    ChipKind Kind() const { return m_settings.kind; }

    // A negative rate becomes 0. Each chip takes the new rate from the present board time.
    void SetDoseRate(double rate)
    {
        Sync();
        m_settings.doseRate = std::max(0.0, rate);
        for (auto& chip : m_chips)
            chip->SetDoseRate(m_settings.doseRate, m_now);
    }

    // The chip brought up to the present, or nullptr for a bad index.
    Chip* ChipAt(int index)
    {
        if (index < 0 || index >= kChips)
            return nullptr;
        Sync();
        m_chips[index]->AdvanceTo(m_now);
        return m_chips[index].get();
    }

    double Now() const { return m_now; }

    // --- Below the library calls, for the USB stand-in

    double HostNow()
    {
        SyncCall();
        return m_host;
    }

    // The host clock advances, and the wall start moves back by the same amount, so under real
    // time the next Sync does not undo the step. m_now only rises to meet m_host: with m_now 0.010
    // s and m_host 0.004 s, PassTime(3) gives m_host 0.007 s and leaves m_now at 0.010 s.
    void PassTime(double ms)
    {
        SyncCall();
        if (ms <= 0.0)
            return;
        m_host += ms / 1000.0;
        m_wallStart -= ToDuration(ms / 1000.0);
        m_now = std::max(m_now, m_host);
    }

    void SetUsbTiming(bool on) { m_usbTiming = on; }

    // Returns nullptr for a channel out of range.
    MpsseEngine* Engine(int channel)
    {
        if (channel < 0 || channel >= static_cast<int>(m_devices.size()))
            return nullptr;
        return &m_devices[channel]->engine;
    }

    // Host time at which the chip's buffer of `capacity` bytes has taken in
    // everything written to the channel so far.
    double BufferRoomAt(int channel, size_t capacity)
    {
        const double host = HostNow();
        if (channel < 0 || channel >= static_cast<int>(m_devices.size()))
            return host;
        Device& device = *m_devices[channel];
        std::deque<double>& taken = device.takenAt;
        // Times at or before the host's present are bytes already in the engine, so they no longer
        // take up room.
        while (!taken.empty() && taken.front() <= host)
            taken.pop_front();
        const size_t held = taken.size() + device.untaken;
        if (held <= capacity)
            return host;
        // Room for the last byte once all but `capacity` of the bytes it
        // queues behind have gone into the engine. Bytes that wait for the rest
        // of their command hold nothing up: the chip would take them as they come.
        const size_t mustGo = held - capacity;
        // Example: capacity 4, five taken times all after the host's present, and one untaken
        // byte. That makes held 6 and mustGo 2, so room comes at the second taken time. If more
        // bytes must go than have taken times, the host's present is returned.
        return mustGo <= taken.size() ? taken[mustGo - 1] : host;
    }

    void DropUnsent(int channel)
    {
        if (channel < 0 || channel >= static_cast<int>(m_devices.size()))
            return;
        // Drops the command the engine has not received in full, together with the write timing.
        m_devices[channel]->engine.DropIncomplete();
        m_devices[channel]->ForgetWrites();
    }

    // --- Wiring

    void LowPinsChanged(int channel, uint8_t oldValue, uint8_t oldDir, bool byClocking) override
    {
        const MpsseEngine& e = m_devices[channel]->engine;
        if (channel == kChannelA) {
            for (int c = 0; c < kChips; ++c) {
                // Select is active low, and a select pin that is an input reads high. A fall
                // selects that chip at the present board time; a rise deselects it.
                const bool was = Level(oldValue, oldDir, kPinSelect[c], true);
                const bool now = Level(e.lowValue, e.lowDir, kPinSelect[c], true);
                if (was && !now)
                    m_chips[c]->Select(m_now);
                else if (!was && now)
                    m_chips[c]->Deselect();
            }
            if (byClocking)
                return;   // zapping uses the pins as plain GPIO lines
            // With GPIO writes, a rising data line is a zap pulse and a rising clock is a zap
            // clock. If both rise in one change, each chip sees the pulse first.
            const bool clockRise = !Level(oldValue, oldDir, kPinClock, false)
                && Level(e.lowValue, e.lowDir, kPinClock, false);
            const bool dataRise = !Level(oldValue, oldDir, kPinData, false)
                && Level(e.lowValue, e.lowDir, kPinData, false);
            for (auto& chip : m_chips) {
                if (dataRise)
                    chip->ZapPulse();
                if (clockRise)
                    chip->ZapClock();
            }
        } else if (channel == kChannelB) {
            const bool gateWas = Level(oldValue, oldDir, kPinGate, false);
            const bool gateNow = Level(e.lowValue, e.lowDir, kPinGate, false);
            const bool programWas = Level(oldValue, oldDir, kPinProgram, false);
            const bool programNow = Level(e.lowValue, e.lowDir, kPinProgram, false);
            const bool strobeFall = Level(oldValue, oldDir, kPinStrobe, false)
                && !Level(e.lowValue, e.lowDir, kPinStrobe, false);
            // Every line on channel B reaches both chips. The gate goes on each change, with its
            // new level; the program enable also goes on each change; the strobe goes on its
            // falling edge only.
            for (auto& chip : m_chips) {
                if (gateWas != gateNow)
                    chip->GateEdge(gateNow, m_now);
                if (programWas != programNow)
                    chip->ProgramEnable(programNow);
                if (strobeFall)
                    chip->Strobe();
            }
        }
    }

    // The engines read time from m_now, the board clock, not from the host clock.
    double Seconds() const override { return m_now; }

    void BytesTaken(int channel, size_t count) override
    {
        if (!m_usbTiming)
            return;
        Device& device = *m_devices[channel];
        // Each byte taken is stamped with the present board time. The untaken count drops by the
        // same amount, but never below zero.
        device.takenAt.insert(device.takenAt.end(), count, m_now);
        device.untaken -= std::min(count, device.untaken);
    }

    int ClockCycle(int channel, double bitSeconds) override
    {
        int level = 0;
        if (channel == kChannelA) {
            const MpsseEngine& e = m_devices[kChannelA]->engine;
            // If the data pin is an output, the host drives the line. Otherwise the line is the
            // wired AND of what the selected chips drive, and high when none drives it. For
            // example, chip outputs 1 and 0 give 0.
            const bool hostDrives = (e.lowDir & kPinData) != 0;
            int driven = -1;
            bool selected[kChips];
            for (int c = 0; c < kChips; ++c) {
                selected[c] = !Level(e.lowValue, e.lowDir, kPinSelect[c], true);
                const int bit = selected[c] ? m_chips[c]->OutputBit() : -1;
                if (bit >= 0)
                    driven = driven < 0 ? bit : (driven & bit);
            }
            if (hostDrives)
                level = (e.lowValue & kPinData) ? 1 : 0;
            else
                level = driven < 0 ? 1 : driven;
            // Each selected chip sees the rising edge with the line's level. Every channel's cycle
            // moves m_now on by one bit time.
            for (int c = 0; c < kChips; ++c)
                if (selected[c])
                    m_chips[c]->ClockRise(level, m_now);
        }
        m_now += bitSeconds;
        return level;
    }

    void SteadyCycles(int channel, double bitSeconds, size_t count) override
    {
        if (channel == kChannelA) {
            // The chips see every clock edge on channel A.
            for (size_t i = 0; i < count; ++i)
                ClockCycle(channel, bitSeconds);
            return;
        }
        // Nothing on channel B takes the clock: the cycles only pass time, added
        // one by one as ClockCycle adds them.
        for (size_t i = 0; i < count; ++i)
            m_now += bitSeconds;
    }

private:
    struct Device {
        // The engine gets the wiring passed in; devices past kBoardDevices get nullptr.
        Device(int i, MpsseWiring* wiring) : index(i), name(Name(i)), engine(i, wiring) {}
        int         index;
        std::string name;
        MpsseEngine engine;
        bool        open = false;
        // Recorded for SetLatencyTimer and Channel(); nothing here times reads by it.
        uint8_t     latencyMs = 16;
        // With USB timing: when each written byte still in the chip's buffer at
        // the host's present goes into the engine, and how many wait for the
        // rest of their command.
        std::deque<double> takenAt;
        size_t             untaken = 0;

        void ForgetWrites()
        {
            takenAt.clear();
            untaken = 0;
        }
    };

    // Refers to its device by index. The generation lets a handle from before an unplug be told
    // apart from a new one.
    struct Handle {
        int device;
        int generation;
    };

    static std::string Name(int index)
    {
        // Names are single letters from 'A'; any index outside 0 to 25 is named "?".
        if (index < 0 || index >= 26)
            return "?";
        return std::string(1, static_cast<char>('A' + index));
    }

    // An output pin shows its value; an input floats to the given level.
    static bool Level(uint8_t value, uint8_t dir, uint8_t pin, bool floatsHigh)
    {
        // If the direction bit is set, the pin is an output and shows its value bit; otherwise it
        // is an input and reads the given float level.
        return (dir & pin) ? (value & pin) != 0 : floatsHigh;
    }

    static std::chrono::steady_clock::duration ToDuration(double seconds)
    {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
    }

    void BuildChips()
    {
        for (int c = 0; c < kChips; ++c)
            m_chips[c] = std::make_unique<Chip>(m_settings.kind, c, m_settings.serials[c],
                                                m_settings.doseRate);
        // New chips are brought to the present board time so they start where the board is.
        for (auto& chip : m_chips)
            chip->AdvanceTo(m_now);
    }

    // Every library call comes through here first: the board's clock starts
    // following the wall clock with the first of them, so a test that turns
    // real time off before any call starts from a clock at exactly zero.
    void SyncCall()
    {
        if (!m_wallStarted) {
            m_wallStarted = true;
            m_wallStart = std::chrono::steady_clock::now() - ToDuration(m_now);
        }
        Sync();
    }

    void Sync()
    {
        // Without real time, or before the first library call, nothing moves here. Both clocks
        // only move forward: with m_host 0.5 s and the wall at 0.3 s, m_host stays 0.5 s.
        if (!m_realTime || !m_wallStarted)
            return;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now()
                                                          - m_wallStart).count();
        m_host = std::max(m_host, wall);
        m_now = std::max(m_now, m_host);
    }

    // Every per-handle call comes through here. An unknown handle gives FT_INVALID_HANDLE; a
    // handle from before an unplug, or any handle while the board is unplugged, gives FT_IO_ERROR.
    // Each failure leaves a trace line.
    FT_STATUS Resolve(FT_HANDLE h, const char* call, Device** device)
    {
        SyncCall();
        auto it = std::find_if(m_handles.begin(), m_handles.end(),
                               [&](const std::unique_ptr<Handle>& p) { return p.get() == h; });
        if (it == m_handles.end()) {
            Trace(std::string("?: ") + call + " error");
            return FT_INVALID_HANDLE;
        }
        const Handle& handle = **it;
        if (handle.generation != m_generation || m_unplugged) {
            Trace(Name(handle.device) + ": " + call + " error");
            return FT_IO_ERROR;
        }
        *device = m_devices[handle.device].get();
        return FT_OK;
    }

    // Checks run in this order: plugged in, the unplug count, then the one-shot failure. Only a
    // transfer that is allowed counts toward SetUnplugAfter.
    bool TransferAllowed()
    {
        if (m_unplugged)
            return false;
        if (m_unplugAfter >= 0 && m_transfers >= m_unplugAfter) {
            m_unplugAfter = -1;
            Unplug(true);
            return false;
        }
        if (m_failAfter == 0) {
            m_failAfter = -1;
            return false;
        }
        if (m_failAfter > 0)
            --m_failAfter;
        ++m_transfers;
        return true;
    }

    void Record(int channel, bool write, const uint8_t* data, size_t count)
    {
        // The transfer is stamped in milliseconds of board time. Whole records are dropped from
        // the front while the byte total is over the limit.
        m_records.push_back(Transfer{channel, write, std::vector<uint8_t>(data, data + count), m_now * 1000.0});
        m_recordBytes += count;
        while (m_recordBytes > kRecordLimitBytes && !m_records.empty()) {
            m_recordBytes -= m_records.front().bytes.size();
            m_records.pop_front();
        }
    }

    void Trace(const std::string& line)
    {
        if (m_trace) {
            // The line is flushed at once, so the file is complete even if the process ends
            // abruptly. The observer is called before the line is stored.
            std::fputs(line.c_str(), m_trace);
            std::fputc('\n', m_trace);
            std::fflush(m_trace);
        }
        if (m_traceObserver)
            m_traceObserver(line);
        m_lines.push_back(line);
        m_lineBytes += line.size();
        while (m_lineBytes > kRecordLimitBytes && !m_lines.empty()) {
            m_lineBytes -= m_lines.front().size();
            m_lines.pop_front();
        }
    }

    Settings m_settings;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::vector<std::unique_ptr<Handle>> m_handles;
    std::unique_ptr<Chip> m_chips[kChips];

    // Board time, seconds. The engines run ahead of the host while they clock
    // what it wrote, so m_now (where the chips are) is never behind m_host
    // (where the host's calls are); without real time only the host's waits
    // move m_host.
    double m_now = 0.0;
    double m_host = 0.0;
    // Real time is on by default. Tests that need a fixed clock turn it off before the first
    // library call.
    bool   m_realTime = true;
    bool   m_usbTiming = false;
    bool   m_highSpeedChip = true;
    bool   m_wallStarted = false;
    std::chrono::steady_clock::time_point m_wallStart;

    long m_transfers = 0;
    long m_unplugAfter = -1;
    long m_failAfter = -1;
    long m_shortRead = -1;
    std::function<void(const std::string&)> m_traceObserver;
    bool m_unplugged = false;
    bool m_replugOnEnumerate = true;
    // Bumped by every unplug; a handle is usable only while its generation matches this value.
    int  m_generation = 0;

    std::deque<Transfer>    m_records;
    size_t                  m_recordBytes = 0;
    std::deque<std::string> m_lines;
    size_t                  m_lineBytes = 0;
    std::FILE*              m_trace = nullptr;
};

// The board is shared by the test interface and the simulated backend, and created on first use.
std::unique_ptr<Board>& BoardSlot()
{
    static std::unique_ptr<Board> board;
    return board;
}

Board& TheBoard()
{
    std::unique_ptr<Board>& board = BoardSlot();
    if (!board)
        board = std::make_unique<Board>(FromEnvironment());
    return *board;
}

} // namespace

// The old board is destroyed first, so its trace file is closed before the new board opens the
// same path afresh.
void Reset()
{
    BoardSlot().reset();
    BoardSlot() = std::make_unique<Board>(FromEnvironment());
}

void   SetDeviceCount(int count) { TheBoard().SetDeviceCount(count); }
void   SetRealTime(bool follow) { TheBoard().SetRealTime(follow); }
void   AdvanceTime(double ms) { TheBoard().AdvanceTime(ms); }
double NowMs() { return TheBoard().NowMs(); }

void SetUnplugAfter(long transfers) { TheBoard().SetUnplugAfter(transfers); }
void Unplug() { TheBoard().Unplug(false); }
void Replug() { TheBoard().Replug(); }
bool Unplugged() { return TheBoard().Unplugged(); }
void FailTransfer(long after) { TheBoard().FailTransfer(after); }
void ShortenNextRead(long keep) { TheBoard().ShortenNextRead(keep); }
void SetTraceObserver(std::function<void(const std::string&)> observer)
{
    TheBoard().SetTraceObserver(std::move(observer));
}

std::vector<Transfer> Transfers() { return TheBoard().Transfers(); }

// Filters the kept records, so it sees only writes that were not dropped under the byte limit.
std::vector<std::vector<uint8_t>> Writes(int channel)
{
    std::vector<std::vector<uint8_t>> result;
    for (const Transfer& t : TheBoard().Transfers())
        if (t.channel == channel && t.write)
            result.push_back(t.bytes);
    return result;
}

std::vector<std::vector<uint8_t>> Reads(int channel)
{
    std::vector<std::vector<uint8_t>> result;
    for (const Transfer& t : TheBoard().Transfers())
        if (t.channel == channel && !t.write)
            result.push_back(t.bytes);
    return result;
}

std::vector<std::string> TraceLines() { return TheBoard().TraceLines(); }
void ClearRecords() { TheBoard().ClearRecords(); }
ChannelState Channel(int channel) { return TheBoard().Channel(channel); }
Pins PinState(int channel) { return TheBoard().Channel(channel).pins; }

void     SetChipKind(ChipKind kind) { TheBoard().SetChipKind(kind); }
ChipKind GetChipKind() { return TheBoard().Kind(); }

// Each chip is brought to the present before its serial is set.
void SetSerials(uint32_t serial0, uint32_t serial1)
{
    if (Chip* chip = TheBoard().ChipAt(0))
        chip->SetSerial(serial0);
    if (Chip* chip = TheBoard().ChipAt(1))
        chip->SetSerial(serial1);
}

uint32_t Serial(int chip)
{
    Chip* c = TheBoard().ChipAt(chip);
    return c ? c->Serial() : 0;
}

void SetDoseRate(double radPerSecond) { TheBoard().SetDoseRate(radPerSecond); }

void SetFrequencies(int chip, double refHz, double sensHz)
{
    if (Chip* c = TheBoard().ChipAt(chip))
        c->SetFrequencies(refHz, sensHz, TheBoard().Now());
}

double ReferenceHz(int chip)
{
    Chip* c = TheBoard().ChipAt(chip);
    return c ? c->ReferenceHz() : 0.0;
}

double SensorHz(int chip)
{
    Chip* c = TheBoard().ChipAt(chip);
    return c ? c->SensorHz() : 0.0;
}

void SetTemperature(int chip, double celsius)
{
    if (Chip* c = TheBoard().ChipAt(chip))
        c->SetTemperature(celsius, TheBoard().Now());
}

void ForceOverflow(int chip, bool reference, bool sensor)
{
    if (Chip* c = TheBoard().ChipAt(chip))
        c->ForceOverflow(reference, sensor);
}

uint8_t Register(int chip, int address)
{
    Chip* c = TheBoard().ChipAt(chip);
    // ChipAt has already synced the clock, so Now() here is the present board time.
    return c ? c->ReadRegister(static_cast<uint8_t>(address), TheBoard().Now()) : 0;
}

void WriteRegister(int chip, int address, uint8_t value)
{
    if (Chip* c = TheBoard().ChipAt(chip))
        c->WriteRegister(static_cast<uint8_t>(address), value, TheBoard().Now());
}

void PinRegister(int chip, int address, uint8_t value)
{
    if (Chip* c = TheBoard().ChipAt(chip))
        c->PinRegister(static_cast<uint8_t>(address), value);
}

void UnpinRegister(int chip, int address)
{
    if (Chip* c = TheBoard().ChipAt(chip))
        c->UnpinRegister(static_cast<uint8_t>(address));
}

void SetTestChipStatus(uint8_t status)
{
    constexpr int kTestChip = 1;
    constexpr int kStatusRegister = 0x19;
    // The register is pinned through PinRegister on chip 1 and keeps the status until
    // UnpinRegister is called.
    PinRegister(kTestChip, kStatusRegister, status);
}

void SetUsbTiming(bool on) { TheBoard().SetUsbTiming(on); }
void SetHighSpeedChip(bool highSpeed) { TheBoard().SetHighSpeedChip(highSpeed); }

size_t PendingBytes(int channel)
{
    const MpsseEngine* engine = TheBoard().Engine(channel);
    return engine ? engine->Pending() : 0;
}

size_t ReadyBytes(int channel, double atMs)
{
    const MpsseEngine* engine = TheBoard().Engine(channel);
    return engine ? engine->ReadyBy(atMs / 1000.0) : 0;
}

double ReadyAtMs(int channel, size_t index)
{
    const MpsseEngine* engine = TheBoard().Engine(channel);
    if (engine == nullptr || index >= engine->Pending())
        return std::numeric_limits<double>::infinity();
    return engine->ReadyAt(index) * 1000.0;
}

void DropPending(int channel)
{
    if (MpsseEngine* engine = TheBoard().Engine(channel))
        engine->DropPending();
}

void DropUnsent(int channel) { TheBoard().DropUnsent(channel); }

double BufferRoomAtMs(int channel, size_t capacity) { return TheBoard().BufferRoomAt(channel, capacity) * 1000.0; }

double HostNowMs() { return TheBoard().HostNow() * 1000.0; }

void PassTime(double ms) { TheBoard().PassTime(ms); }

void TraceUsb(const std::string& line) { TheBoard().Note(line); }

} // namespace sim

namespace d2xx {
namespace {

// Forwards every call to the one board, creating it from the environment on the first call.
class Simulated final : public Backend {
public:
    FT_STATUS CreateDeviceInfoList(DWORD* n) override { return sim::TheBoard().CreateDeviceInfoList(n); }
    FT_STATUS Open(int index, FT_HANDLE* h) override { return sim::TheBoard().Open(index, h); }
    FT_STATUS Close(FT_HANDLE h) override { return sim::TheBoard().Close(h); }
    FT_STATUS ResetDevice(FT_HANDLE h) override { return sim::TheBoard().ResetDevice(h); }
    FT_STATUS SetLatencyTimer(FT_HANDLE h, UCHAR ms) override { return sim::TheBoard().SetLatencyTimer(h, ms); }
    FT_STATUS SetBitMode(FT_HANDLE h, UCHAR mask, UCHAR mode) override
    {
        return sim::TheBoard().SetBitMode(h, mask, mode);
    }
    FT_STATUS GetQueueStatus(FT_HANDLE h, DWORD* rx) override { return sim::TheBoard().GetQueueStatus(h, rx); }
    FT_STATUS Write(FT_HANDLE h, const uint8_t* data, DWORD count, DWORD* written) override
    {
        return sim::TheBoard().Write(h, data, count, written);
    }
    FT_STATUS Read(FT_HANDLE h, uint8_t* data, DWORD count, DWORD* returned) override
    {
        return sim::TheBoard().Read(h, data, count, returned);
    }
    void Wait(DWORD ms) override { sim::TheBoard().Wait(ms); }
};

} // namespace

Backend& SimulatedBackend()
{
    static Simulated backend;
    return backend;
}

} // namespace d2xx
