// The MPSSE engine of one channel of the simulated FTDI chip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace sim {

// What a channel's pins are wired to.
class MpsseWiring {
public:
    virtual ~MpsseWiring() = default;
    // The low byte's value or direction changed; byClocking tells a data bit put
    // on a pin by a clocking command from a GPIO command.
    virtual void LowPinsChanged(int channel, uint8_t oldValue, uint8_t oldDir, bool byClocking) = 0;
    // One clock cycle of bitSeconds with the pins as they are now; returns the
    // level on the data-in pin at the sampling edge.
    virtual int ClockCycle(int channel, double bitSeconds) = 0;
    // count clock cycles, one after the other, in which the pins keep their
    // levels and nothing is sampled. A wiring on which such cycles do nothing but
    // pass time can pass it without the per-cycle work.
    virtual void SteadyCycles(int channel, double bitSeconds, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            ClockCycle(channel, bitSeconds);
    }
    // The board's clock, in seconds: answer bytes are stamped with it.
    virtual double Seconds() const { return 0.0; }
    // The engine has taken count more of the written bytes out of the chip's
    // buffer: a command when it starts, each data byte of a clocked write when
    // its first bit goes out.
    virtual void BytesTaken(int /*channel*/, size_t /*count*/) {}
};

class MpsseEngine {
public:
    MpsseEngine(int channel, MpsseWiring* wiring) : m_channel(channel), m_wiring(wiring) {}

    // Power-up state: not in MPSSE mode, all pins inputs, nothing buffered.
    void PowerUp();
    // Drops buffered input and any half-received command.
    void Purge();
    // Drops the written bytes that wait for the rest of their command.
    void DropIncomplete() { m_pending.clear(); }
    void SetBitMode(uint8_t mask, uint8_t mode);
    // Whether this channel has an engine at all: an FT2232D has one, on channel A.
    bool HasMpsse() const { return highSpeedChip || m_channel == 0; }
    // Executes every complete command; a command cut off at the end waits for
    // the rest in the next write.
    void Write(const uint8_t* data, size_t count);

    // The answer bytes for the host, oldest first, each with the board time at
    // which its last bit was clocked in.
    size_t Pending() const { return m_received.size(); }
    size_t Take(uint8_t* out, size_t max);
    void   DropPending();
    // How many of the pending bytes were complete at the given board time.
    size_t ReadyBy(double seconds) const;
    double ReadyAt(size_t index) const { return m_receivedAt[index]; }

    double BitSeconds() const;

    uint8_t  lowValue = 0, lowDir = 0, highValue = 0, highDir = 0;
    uint16_t divisor = 0;
    bool     loopback = false;
    bool     divideBy5 = true;   // 60 MHz / 5 = the 12 MHz base clock
    bool     mpsse = false;
    uint8_t  bitModeMask = 0;
    uint8_t  bitMode = 0;
    // The chip's kind, kept across power-up. An FT2232H runs from 60 MHz with a
    // divide-by-5 that is on at reset, and knows the commands that switch it and
    // three-phase and adaptive clocking, and clocks without data; an FT2232D
    // runs from 12 MHz and answers those as bad commands, and its channel B has
    // no engine (see SetBitMode).
    bool     highSpeedChip = true;

private:
    size_t Execute(const uint8_t* p, size_t n);
    size_t ShiftData(const uint8_t* p, size_t n);
    size_t ShiftTms(const uint8_t* p, size_t n);
    size_t BadCommand(uint8_t op);
    void   SetLow(uint8_t value, uint8_t dir, bool byClocking);
    int    ClockBit(int outBit);
    void   IdleClocks(uint32_t cycles);
    void   Answer(uint8_t byte);
    void   Taken(size_t count);

    int                  m_channel;
    MpsseWiring*         m_wiring;
    std::vector<uint8_t> m_pending;
    std::deque<uint8_t>  m_received;
    std::deque<double>   m_receivedAt;
};

} // namespace sim
