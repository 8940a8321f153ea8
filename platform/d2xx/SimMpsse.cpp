#include "platform/d2xx/SimMpsse.h"

#include <algorithm>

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

// Bytes of each command outside the clocking ranges; 0 for an opcode the chip
// does not know.
size_t CommandSize(uint8_t op)
{
    switch (op) {
    case kSetLowByte:
    case kSetHighByte:
    case kSetClockDivisor:
    case kClockBytes:
        return 3;
    case kClockBits:
        return 2;
    case kReadLowByte:
    case kReadHighByte:
    case kLoopbackOn:
    case kLoopbackOff:
    case kSendImmediate:
    case kWaitIoHigh:
    case kWaitIoLow:
    case kDivideBy5Off:
    case kDivideBy5On:
    case kThreePhaseOn:
    case kThreePhaseOff:
    case kAdaptiveOn:
    case kAdaptiveOff:
        return 1;
    default:
        return 0;
    }
}

bool HighSpeedOnly(uint8_t op)
{
    return (op >= kDivideBy5Off && op <= kClockBytes) || op == kAdaptiveOn || op == kAdaptiveOff;
}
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
    DropPending();
}

size_t MpsseEngine::Take(uint8_t* out, size_t max)
{
    const size_t n = std::min(max, m_received.size());
    std::copy_n(m_received.begin(), n, out);
    m_received.erase(m_received.begin(), m_received.begin() + n);
    m_receivedAt.erase(m_receivedAt.begin(), m_receivedAt.begin() + n);
    return n;
}

void MpsseEngine::DropPending()
{
    m_received.clear();
    m_receivedAt.clear();
}

size_t MpsseEngine::ReadyBy(double seconds) const
{
    // Stamps never go back in time, so the ready bytes are a prefix.
    return static_cast<size_t>(std::upper_bound(m_receivedAt.begin(), m_receivedAt.end(), seconds)
                               - m_receivedAt.begin());
}

double MpsseEngine::BitSeconds() const
{
    const bool divided = divideBy5 || !highSpeedChip;
    return 2.0 * (1.0 + divisor) / (divided ? kClockHzDivided : kClockHz);
}

void MpsseEngine::Answer(uint8_t byte)
{
    m_received.push_back(byte);
    m_receivedAt.push_back(m_wiring ? m_wiring->Seconds() : 0.0);
}

void MpsseEngine::Taken(size_t count)
{
    if (m_wiring && count > 0)
        m_wiring->BytesTaken(m_channel, count);
}

size_t MpsseEngine::BadCommand(uint8_t op)
{
    Taken(1);
    Answer(kBadCommand);
    Answer(op);
    return 1;
}

void MpsseEngine::SetBitMode(uint8_t mask, uint8_t mode)
{
    // FTDI gives the FT2232D one MPSSE engine, on channel A; channel B has its
    // serial, FIFO, bit-bang and opto-isolated modes only. FTDI documents no
    // refusal of the request (the vendor library names its modes per chip, not
    // per channel), so the chip takes it and B stays as it was: after the usual
    // bit-mode reset, its serial port. Written bytes leave on TXD (bit 0) as
    // characters; the board's lines on B (the gate B1 is RXD, the strobe B5
    // DSR#, the programming enable B7 RI#) are inputs there, so nothing reaches
    // the chips, nothing is clocked and nothing answers.
    if (mode == kBitModeMpsse && !HasMpsse())
        return;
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
    const size_t size = CommandSize(op);
    if (size == 0 || (!highSpeedChip && HighSpeedOnly(op)))
        return BadCommand(op);
    if (n < size)
        return 0;
    Taken(size);
    switch (op) {
    case kSetLowByte:
        SetLow(p[1], p[2], false);
        break;
    case kSetHighByte:
        highValue = p[1];
        highDir = p[2];
        break;
    case kReadLowByte:
        Answer(lowValue);
        break;
    case kReadHighByte:
        Answer(highValue);
        break;
    case kLoopbackOn:
    case kLoopbackOff:
        loopback = op == kLoopbackOn;
        break;
    case kSetClockDivisor:
        divisor = static_cast<uint16_t>(p[1] | (p[2] << 8));
        break;
    case kDivideBy5Off:
    case kDivideBy5On:
        divideBy5 = op == kDivideBy5On;
        break;
    case kClockBits:
        IdleClocks((p[1] & 7u) + 1);
        break;
    case kClockBytes:
        IdleClocks(8u * ((p[1] | (p[2] << 8)) + 1u));
        break;
    default:
        // Send immediate: answers leave as the USB side lets them. The waits on
        // GPIOL1 end at once (nothing is wired to it); clock phases and adaptive
        // clocking are not modelled.
        break;
    }
    return size;
}

namespace {

// The i-th bit a clocking command puts out of `data`.
int DataBit(uint8_t data, int i, bool lsbFirst)
{
    return lsbFirst ? (data >> i) & 1 : (data >> (7 - i)) & 1;
}

} // namespace

size_t MpsseEngine::ShiftData(const uint8_t* p, size_t n)
{
    const uint8_t op = p[0];
    const bool write = op & kFlagWrite, read = op & kFlagRead, lsbFirst = op & kFlagLsbFirst;

    if (op & kFlagBitMode) {
        const size_t size = write ? 3 : 2;
        if (n < size) return 0;
        Taken(size);
        const int bits = (p[1] & 7) + 1;
        const uint8_t data = write ? p[2] : 0;
        uint8_t in = 0;
        for (int i = 0; i < bits; ++i) {
            const int out = write ? DataBit(data, i, lsbFirst) : -1;
            const int level = ClockBit(out);
            in = lsbFirst ? static_cast<uint8_t>((in >> 1) | (level << 7))
                          : static_cast<uint8_t>((in << 1) | level);
        }
        if (read)
            Answer(in);
        return size;
    }

    if (n < 3) return 0;
    const size_t bytes = static_cast<size_t>(p[1] | (p[2] << 8)) + 1;
    const size_t size = 3 + (write ? bytes : 0);
    if (n < size) return 0;
    Taken(3);
    if (write && !read && m_wiring) {
        // Nothing to sample: a bit that leaves the data pin as it is only clocks.
        const double bitSeconds = BitSeconds();
        for (size_t b = 0; b < bytes; ++b) {
            Taken(1);
            const uint8_t data = p[3 + b];
            size_t steady = 0;
            for (int i = 0; i < 8; ++i) {
                const int out = DataBit(data, i, lsbFirst);
                if (((lowValue & kPinDataOut) != 0) == (out != 0)) {
                    ++steady;
                    continue;
                }
                m_wiring->SteadyCycles(m_channel, bitSeconds, steady);
                steady = 0;
                ClockBit(out);
            }
            m_wiring->SteadyCycles(m_channel, bitSeconds, steady);
        }
        return size;
    }
    for (size_t b = 0; b < bytes; ++b) {
        if (write)
            Taken(1);
        const uint8_t data = write ? p[3 + b] : 0;
        uint8_t in = 0;
        for (int i = 0; i < 8; ++i) {
            const int out = write ? DataBit(data, i, lsbFirst) : -1;
            const int level = ClockBit(out);
            if (lsbFirst)
                in = static_cast<uint8_t>(in | (level << i));
            else
                in = static_cast<uint8_t>((in << 1) | level);
        }
        if (read)
            Answer(in);
    }
    return size;
}

// TMS commands clock bits out on the TMS pin (bit 3), least significant first,
// holding the data-out pin at bit 7 of the data byte.
size_t MpsseEngine::ShiftTms(const uint8_t* p, size_t n)
{
    const uint8_t op = p[0];
    if (!(op & kFlagBitMode) || !(op & kFlagLsbFirst) || (op & kFlagWrite))
        return BadCommand(op);
    if (n < 3) return 0;
    Taken(3);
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
        Answer(in);
    return 3;
}

} // namespace sim
