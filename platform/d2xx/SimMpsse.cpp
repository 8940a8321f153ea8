#include "platform/d2xx/SimMpsse.h"

namespace sim {
namespace {

constexpr uint8_t kSetLowByte = 0x80;
constexpr uint8_t kReadLowByte = 0x81;
constexpr uint8_t kSetHighByte = 0x82;
constexpr uint8_t kReadHighByte = 0x83;
constexpr uint8_t kLoopbackOn = 0x84;
constexpr uint8_t kLoopbackOff = 0x85;
constexpr uint8_t kSetClockDivisor = 0x86;
constexpr uint8_t kSendImmediate = 0x87;
constexpr uint8_t kWaitIoHigh = 0x88;
constexpr uint8_t kWaitIoLow = 0x89;
constexpr uint8_t kDivideBy5Off = 0x8A;
constexpr uint8_t kDivideBy5On = 0x8B;
constexpr uint8_t kThreePhaseOn = 0x8C;
constexpr uint8_t kThreePhaseOff = 0x8D;
constexpr uint8_t kClockBits = 0x8E;
constexpr uint8_t kClockBytes = 0x8F;
constexpr uint8_t kAdaptiveOn = 0x96;
constexpr uint8_t kAdaptiveOff = 0x97;
constexpr uint8_t kBadCommand = 0xFA;

// Flags of the data-shifting opcodes (0x10-0x3F) and the TMS opcodes (0x4A-0x6F).
constexpr uint8_t kFlagBitMode = 0x02;
constexpr uint8_t kFlagLsbFirst = 0x08;
constexpr uint8_t kFlagWrite = 0x10;
constexpr uint8_t kFlagRead = 0x20;
constexpr uint8_t kFlagTms = 0x40;

constexpr uint8_t kPinDataOut = 0x02;
constexpr uint8_t kPinTms = 0x08;

constexpr uint8_t kBitModeMpsse = 0x02;
constexpr double  kClockHz = 60e6;
constexpr double  kClockHzDivided = 12e6;

} // namespace

void MpsseEngine::PowerUp()
{
    SetLow(0, 0, false);
    highValue = highDir = 0;
    divisor = 0;
    loopback = false;
    divideBy5 = true;
    mpsse = false;
    bitModeMask = bitMode = 0;
    Purge();
}

void MpsseEngine::Purge()
{
    m_pending.clear();
    m_received.clear();
}

double MpsseEngine::BitSeconds() const
{
    return 2.0 * (1.0 + divisor) / (divideBy5 ? kClockHzDivided : kClockHz);
}

void MpsseEngine::SetBitMode(uint8_t mask, uint8_t mode)
{
    bitModeMask = mask;
    bitMode = mode;
    m_pending.clear();
    mpsse = mode == kBitModeMpsse;
    if (!mpsse) {
        // Back to the serial interface: the GPIO pins let go.
        highValue = highDir = 0;
        SetLow(0, 0, false);
    }
}

void MpsseEngine::Write(const uint8_t* data, size_t count)
{
    if (!mpsse)
        return;   // outside MPSSE mode the bytes would leave on the serial line
    m_pending.insert(m_pending.end(), data, data + count);
    size_t done = 0;
    while (done < m_pending.size()) {
        const size_t used = Execute(m_pending.data() + done, m_pending.size() - done);
        if (used == 0)
            break;
        done += used;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + done);
}

void MpsseEngine::SetLow(uint8_t value, uint8_t dir, bool byClocking)
{
    const uint8_t oldValue = lowValue, oldDir = lowDir;
    lowValue = value;
    lowDir = dir;
    if ((oldValue != value || oldDir != dir) && m_wiring)
        m_wiring->LowPinsChanged(m_channel, oldValue, oldDir, byClocking);
}

int MpsseEngine::ClockBit(int outBit)
{
    if (outBit >= 0) {
        const uint8_t value = outBit ? (lowValue | kPinDataOut) : (lowValue & ~kPinDataOut);
        SetLow(value, lowDir, true);
    }
    const int sampled = m_wiring ? m_wiring->ClockCycle(m_channel, BitSeconds()) : 0;
    return loopback ? ((lowValue & kPinDataOut) ? 1 : 0) : sampled;
}

void MpsseEngine::IdleClocks(uint32_t cycles)
{
    for (uint32_t i = 0; i < cycles; ++i)
        ClockBit(-1);
}

// Returns the bytes the command at p takes, or 0 when it is not complete yet.
size_t MpsseEngine::Execute(const uint8_t* p, size_t n)
{
    const uint8_t op = p[0];
    if (op < 0x80) {
        if (op & kFlagTms)
            return ShiftTms(p, n);
        if (op & (kFlagWrite | kFlagRead))
            return ShiftData(p, n);
    }
    switch (op) {
    case kSetLowByte:
        if (n < 3) return 0;
        SetLow(p[1], p[2], false);
        return 3;
    case kSetHighByte:
        if (n < 3) return 0;
        highValue = p[1];
        highDir = p[2];
        return 3;
    case kReadLowByte:
        m_received.push_back(lowValue);
        return 1;
    case kReadHighByte:
        m_received.push_back(highValue);
        return 1;
    case kLoopbackOn:
    case kLoopbackOff:
        loopback = op == kLoopbackOn;
        return 1;
    case kSetClockDivisor:
        if (n < 3) return 0;
        divisor = static_cast<uint16_t>(p[1] | (p[2] << 8));
        return 3;
    case kDivideBy5Off:
    case kDivideBy5On:
        divideBy5 = op == kDivideBy5On;
        return 1;
    case kSendImmediate:    // every answer is delivered at once here
    case kWaitIoHigh:       // nothing is wired to GPIOL1: the wait is over at once
    case kWaitIoLow:
    case kThreePhaseOn:     // clock phases are not modelled
    case kThreePhaseOff:
    case kAdaptiveOn:
    case kAdaptiveOff:
        return 1;
    case kClockBits:
        if (n < 2) return 0;
        IdleClocks((p[1] & 7u) + 1);
        return 2;
    case kClockBytes:
        if (n < 3) return 0;
        IdleClocks(8u * ((p[1] | (p[2] << 8)) + 1u));
        return 3;
    default:
        m_received.push_back(kBadCommand);
        m_received.push_back(op);
        return 1;
    }
}

size_t MpsseEngine::ShiftData(const uint8_t* p, size_t n)
{
    const uint8_t op = p[0];
    const bool write = op & kFlagWrite, read = op & kFlagRead, lsbFirst = op & kFlagLsbFirst;

    if (op & kFlagBitMode) {
        const size_t size = write ? 3 : 2;
        if (n < size) return 0;
        const int bits = (p[1] & 7) + 1;
        const uint8_t data = write ? p[2] : 0;
        uint8_t in = 0;
        for (int i = 0; i < bits; ++i) {
            const int out = write ? (lsbFirst ? (data >> i) & 1 : (data >> (7 - i)) & 1) : -1;
            const int level = ClockBit(out);
            in = lsbFirst ? static_cast<uint8_t>((in >> 1) | (level << 7))
                          : static_cast<uint8_t>((in << 1) | level);
        }
        if (read)
            m_received.push_back(in);
        return size;
    }

    if (n < 3) return 0;
    const size_t bytes = static_cast<size_t>(p[1] | (p[2] << 8)) + 1;
    const size_t size = 3 + (write ? bytes : 0);
    if (n < size) return 0;
    for (size_t b = 0; b < bytes; ++b) {
        const uint8_t data = write ? p[3 + b] : 0;
        uint8_t in = 0;
        for (int i = 0; i < 8; ++i) {
            const int out = write ? (lsbFirst ? (data >> i) & 1 : (data >> (7 - i)) & 1) : -1;
            const int level = ClockBit(out);
            if (lsbFirst)
                in = static_cast<uint8_t>(in | (level << i));
            else
                in = static_cast<uint8_t>((in << 1) | level);
        }
        if (read)
            m_received.push_back(in);
    }
    return size;
}

// TMS commands clock bits out on the TMS pin (bit 3), least significant first,
// holding the data-out pin at bit 7 of the data byte.
size_t MpsseEngine::ShiftTms(const uint8_t* p, size_t n)
{
    const uint8_t op = p[0];
    if (!(op & kFlagBitMode) || !(op & kFlagLsbFirst) || (op & kFlagWrite)) {
        m_received.push_back(kBadCommand);
        m_received.push_back(op);
        return 1;
    }
    if (n < 3) return 0;
    const int bits = (p[1] & 7) + 1;
    const uint8_t data = p[2];
    uint8_t in = 0;
    for (int i = 0; i < bits; ++i) {
        uint8_t value = (data & 0x80) ? (lowValue | kPinDataOut) : (lowValue & ~kPinDataOut);
        value = ((data >> i) & 1) ? (value | kPinTms) : (value & ~kPinTms);
        SetLow(value, lowDir, true);
        const int level = ClockBit(-1);
        in = static_cast<uint8_t>((in >> 1) | (level << 7));
    }
    if (op & kFlagRead)
        m_received.push_back(in);
    return 3;
}

} // namespace sim
