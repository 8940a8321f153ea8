// The simulated controller board behind the D2XX-shaped layer (KORVA_USB=simulated),
// and the C++ interface through which tests set it up and look at it.
//
// The board
//   Device 0 is channel A, device 1 channel B of a two-channel FTDI chip, an
//   FT2232H unless the USB stand-in plays an FT2232D. Each channel (on an
//   FT2232D channel A only) runs an MPSSE engine: GPIO bytes (0x80-0x83),
//   clock divisor (0x86), loop-back (0x84/0x85), byte and bit clocking on
//   either edge in both bit orders (0x10-0x3F), TMS clocking, idle clocks
//   (0x8E/0x8F); 0x87 and the clock-mode commands are accepted. Any other
//   opcode answers 0xFA and the opcode, as the chip does. Outside MPSSE mode
//   written bytes are dropped.
//   Channel A's clocking drives the three-wire SPI bus: the data-out pin (bit 1)
//   and data-in pin (bit 2) are one line; it carries the host's bit while bit 1
//   is an output, otherwise the answering chip's bit, otherwise it floats high.
//   Chip selects: A bit 4 low selects sensor 0, A bit 3 low selects sensor 1
//   (a select pin that is an input counts as high).
//   Channel B's bit 1 is the gate line of the chips in gating mode (WMODE 1).
//
// Time
//   The board keeps its own clock, in which the chips' oscillators run:
//   - every clocked bit takes its bit time (2 × (1 + divisor) / 12 MHz, 30.5 µs
//     with the driver's divisor), so a gate pulse lasts exactly what its bytes say;
//   - FT_Wait(ms), the waits of the controller protocol, advance it by ms without
//     holding the thread;
//   - sim::AdvanceTime(ms) advances it by hand;
//   - with real time on (the default, so the running program behaves like a
//     board), the clock is never behind the wall clock since the first library
//     call after Reset.
//   Tests that compare counts call SetRealTime(false) after Reset() and before
//   any library call: then the clock starts at zero and moves only as listed.
//
// The chips (KRV-21A or KRV-31A on both places; register constants in SimChip.h)
//   - Registers 0x00-0x08 are status, computed at the read: TEMP (°C), RCHEV
//     (for 50 ms after a recharge), CHREQ, RCHCNT (4 bits on KRV-21A, 6 on
//     KRV-31A, bit 6 being CHREQ), REFCNT and SENSCNT with overflow, valid and
//     signature bits (5/A on KRV-21A, 0/0 on KRV-31A). 0x09-0x0F and 0x14 read
//     back what was written; 0x10-0x12 the serial number; 0x13 CHIPID (KRV-21A
//     0x01, KRV-31A 0x81 on sensor 0 and 0x83 on sensor 1). Writes elsewhere are
//     ignored; addresses without a register read 0. A read command takes all
//     registers at once, so a burst never mixes two counter results.
//   - Reference oscillator: about 50 kHz (KRV-21A) or 85 kHz (KRV-31A), -100 ppm
//     per °C from 25 °C. Sensor oscillator: a little below it, falling by
//     100 Hz per rad of dose (dose rate from KORVA_SIM_DOSE_RATE, default
//     0.05 rad/s).
//   - Counter mode (WMODE 0): the chip counts over back-to-back windows of
//     1 s / 2^TWIN from the moment the mode or window was set and latches each
//     result. At power-up the chips are in counter mode with TWIN 0 and already
//     hold one window's result.
//   - Gating mode (WMODE 1): a rising edge of the gate line restarts the
//     counters and clears the valid bits, the falling edge latches. Entering
//     either mode clears the counters and the valid bits, so a gate of zero
//     length leaves no count.
//   - Counts are oscillator edges in the window (f × window, give or take one);
//     beyond 18 bits the overflow bit is set and the low 18 bits are kept.
//   - Each new sensor count below THRES × unit (unit = 1024 >> TDIV on KRV-21A,
//     8192 >> 3·TDIV on KRV-31A, 5-bit fields there) either recharges the
//     sensor so that the next gate of the same length counts TARG × unit (ECH
//     set and, on KRV-21A, CHMODE "Auto"), counting the recharge and raising
//     RCHEV, or else sets CHREQ. A count at or above the threshold clears CHREQ.
//   - The serial number is a set of fuses, read as 1 until blown. Writing TZAP
//     (0x14 bit 1) arms a chip; the next rising edge of B bit 7 starts a
//     programming session; in it a rising edge of A bit 1 set by a GPIO command
//     marks the current bit, and the next GPIO rising edge of A bit 0 blows it
//     (the bit reads 0 for good). Bits go byte 0 to 2, bit 7 to 0; KRV-21A takes
//     one extra clock before each byte. B bit 7 falling ends the session; a
//     falling edge of B bit 5 (the strobe) also clears TZAP.
//
// Unplugging
//   KORVA_SIM_UNPLUG_AFTER=n (or SetUnplugAfter(n)): the first n transfers
//   (FT_Write and FT_Read calls) work, then the cable counts as pulled: every
//   call on a handle from before fails, and FT_Open fails. The next
//   FT_CreateDeviceInfoList stands for the technician plugging it in again: it
//   finds the board, and a new FT_Open works. Unplug() pulls the cable until
//   Replug() instead, so a test can also see an open fail. The chips keep their
//   state across an unplug; the FTDI chip starts again from power-up.
//
// Trace (KORVA_SIM_TRACE=file, and always in memory: TraceLines())
//   One line per library call, in call order, hex in upper case:
//   "A> 80 1A 9B" bytes written, "A< 5C 01" bytes read, "A: open", "A: reset",
//   "A: latency 16", "A: bitmode 08 02" (mask, mode), "A: queue 3" (bytes
//   pending), "A: close"; "B" likewise, further devices "C", "D"...; a failed
//   call is "A: write error", "A: open error" and so on, "?" when the handle is
//   not known; FT_CreateDeviceInfoList is "devices 2".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/d2xx/SimChip.h"

namespace sim {

struct Pins {
    uint8_t lowValue = 0, lowDir = 0, highValue = 0, highDir = 0;
};

struct ChannelState {
    Pins     pins;
    uint16_t divisor = 0;
    bool     loopback = false;
    bool     mpsse = false;
    uint8_t  bitModeMask = 0;
    uint8_t  latencyMs = 0;
    bool     open = false;
};

struct Transfer {
    int                  channel = 0;     // 0 = A, 1 = B
    bool                 write = true;    // false: bytes read by the host
    std::vector<uint8_t> bytes;
    double               timeMs = 0.0;    // board time at the call
};

// Forgets all state and builds a fresh board from the KORVA_SIM_* settings;
// handles from before stop working.
void Reset();

// --- Board
void   SetDeviceCount(int count);     // 2 normally; 0 = no board; 1 or 3 for odd set-ups
void   SetRealTime(bool follow);
void   AdvanceTime(double ms);
double NowMs();

// --- Cable and transfer failures
void SetUnplugAfter(long transfers);  // counted from now; negative: never
void Unplug();
void Replug();
bool Unplugged();
void FailTransfer(long after = 0);    // the transfer after `after` good ones fails, once
void ShortenNextRead(long keep);      // the next FT_Read answers at most `keep` bytes, once;
                                      // the rest stays queued

// --- What the host sent and received (the most recent several megabytes)
std::vector<Transfer>             Transfers();
std::vector<std::vector<uint8_t>> Writes(int channel);
std::vector<std::vector<uint8_t>> Reads(int channel);
std::vector<std::string>          TraceLines();
// Called with each trace line as the call it describes is made; empty to stop.
void SetTraceObserver(std::function<void(const std::string&)> observer);
void                              ClearRecords();
ChannelState                      Channel(int channel);
Pins                              PinState(int channel);

// --- Chips (chip 0 = sensor 0 at A bit 4, chip 1 = sensor 1 at A bit 3)
void     SetChipKind(ChipKind kind);  // both chips start again from power-up
ChipKind GetChipKind();
void     SetSerials(uint32_t serial0, uint32_t serial1);
uint32_t Serial(int chip);
void     SetDoseRate(double radPerSecond);
void     SetFrequencies(int chip, double refHz, double sensHz);   // at the chip's present temperature
double   ReferenceHz(int chip);
double   SensorHz(int chip);
void     SetTemperature(int chip, double celsius);
void     ForceOverflow(int chip, bool reference, bool sensor);    // on every latch until cleared
uint8_t  Register(int chip, int address);                         // what a read would answer now
void     WriteRegister(int chip, int address, uint8_t value);     // as an SPI write would
void     PinRegister(int chip, int address, uint8_t value);       // reads answer value until unpinned
void     UnpinRegister(int chip, int address);

// --- The test chip's status byte: register 0x19 at sensor 1's select reads 0 (an
// autocharge whose stop signal came in time) unless a test sets it non-zero to play
// a charge time-out. Kept until Reset() or SetChipKind().
void     SetTestChipStatus(uint8_t status);

// --- Below the D2XX calls, for the USB stand-in. None of these makes a trace
// line or counts as a transfer.
//
// With USB timing on, the board keeps what the USB side of the chip needs: when
// each answer byte was clocked in, and when each written byte leaves the chip's
// buffer for the engine. Times are board milliseconds.
void   SetUsbTiming(bool on);
// An FT2232H (the default) or an FT2232D behind the channels: which commands the
// engines know, the clock they divide, and whether channel B has one at all (see
// SimMpsse.h). Kept across power-up.
void   SetHighSpeedChip(bool highSpeed);
// The answer bytes a channel holds for the host; how many of them were complete
// at the given time; when the one at `index` was (infinity past the end).
size_t PendingBytes(int channel);
size_t ReadyBytes(int channel, double atMs);
double ReadyAtMs(int channel, size_t index);
void   DropPending(int channel);   // the chip's data towards the host purged
void   DropUnsent(int channel);    // the host's data towards the chip purged
// When a buffer of `capacity` bytes has taken in everything written to the
// channel so far: the host's present, or later while the engine is still
// clocking out what came before.
double BufferRoomAtMs(int channel, size_t capacity);
// Where the host's calls stand: the wall clock since the first call (with real
// time on) plus every PassTime. The engines run ahead of it while they clock.
double HostNowMs();
// Time passes for the host as if it had slept: unlike AdvanceTime, a board that
// follows the wall clock stays this much ahead of it from now on.
void   PassTime(double ms);

// A trace line for what the USB side does that no D2XX call stands for: the
// kernel's serial driver detached or attached, a baud rate set, any call on a
// chip with nothing behind it.
void   TraceUsb(const std::string& line);

} // namespace sim
