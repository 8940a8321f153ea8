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
};

class MpsseEngine {
public:
    MpsseEngine(int channel, MpsseWiring* wiring) : m_channel(channel), m_wiring(wiring) {}

    // Power-up state: not in MPSSE mode, all pins inputs, nothing buffered.
    void PowerUp();
    // Drops buffered input and any half-received command.
    void Purge();
    void SetBitMode(uint8_t mask, uint8_t mode);
    // Executes every complete command; a command cut off at the end waits for
    // the rest in the next write.
    void Write(const uint8_t* data, size_t count);

    std::deque<uint8_t>& Received() { return m_received; }
    double BitSeconds() const;

    uint8_t  lowValue = 0, lowDir = 0, highValue = 0, highDir = 0;
    uint16_t divisor = 0;
    bool     loopback = false;
    bool     divideBy5 = true;   // 60 MHz / 5 = the 12 MHz base clock
    bool     mpsse = false;
    uint8_t  bitModeMask = 0;
    uint8_t  bitMode = 0;

private:
    size_t Execute(const uint8_t* p, size_t n);
    size_t ShiftData(const uint8_t* p, size_t n);
    size_t ShiftTms(const uint8_t* p, size_t n);
    void   SetLow(uint8_t value, uint8_t dir, bool byClocking);
    int    ClockBit(int outBit);
    void   IdleClocks(uint32_t cycles);

    int                  m_channel;
    MpsseWiring*         m_wiring;
    std::vector<uint8_t> m_pending;
    std::deque<uint8_t>  m_received;
};

} // namespace sim
