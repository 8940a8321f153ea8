#include "platform/d2xx/SimChip.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr double kNominalTempC = 25.0;
constexpr double kRefTempCoefficient = -100e-6;   // per °C: a few Hz per degree
constexpr double kSensitivityHzPerRad = 100.0;
constexpr double kRechargeSeconds = 0.050;        // RCHEV stays up this long
constexpr double kBaseWindowSeconds = 32768 / 32768.0;   // 32768 periods of the 32.768 kHz clock

struct Oscillators { double refHz, sensHz; };
// Two chips of one kind never match exactly.
constexpr Oscillators kDefault21A[2] = {{50000.0, 48500.0}, {50400.0, 48800.0}};
constexpr Oscillators kDefault31A[2] = {{85000.0, 83000.0}, {85600.0, 83500.0}};

constexpr int kZapBytes = 3;
constexpr int kBitsPerByte = 8;

} // namespace

Chip::Chip(ChipKind kind, int index, uint32_t serial, double doseRate)
    : m_kind(kind), m_index(index & 1), m_fuses(serial & kSerialMask), m_tempC(kNominalTempC),
      m_doseRate(doseRate)
{
    m_pinned.fill(-1);
    const Oscillators& o = (kind == ChipKind::KRV21A ? kDefault21A : kDefault31A)[m_index];
    m_refNominalHz = o.refHz;
    m_sensHz = o.sensHz;
    // The chip has been powered for a while: its free-running counter already
    // holds the result of one full window (power-up configuration: counter
    // mode, TWIN 0).
    m_refCount = static_cast<uint32_t>(std::floor(ReferenceHz() * kBaseWindowSeconds));
    m_sensCount = static_cast<uint32_t>(std::floor(m_sensHz * kBaseWindowSeconds));
    m_refValid = m_sensValid = true;
}

double Chip::ReferenceHz() const
{
    return m_refNominalHz * (1.0 + kRefTempCoefficient * (m_tempC - kNominalTempC));
}

double Chip::WindowSeconds() const
{
    const int twin = (m_config[reg::kScale] >> reg::kTwinShift) & reg::kTwinMask;
    return kBaseWindowSeconds / (1 << twin);
}

uint32_t Chip::CountsPerUnit() const
{
    if (m_kind == ChipKind::KRV21A)
        return 1024u >> (m_config[reg::kScale] & reg::kTdivMask21A);
    return 8192u >> (3 * (m_config[reg::kScale] & reg::kTdivMask31A));
}

void Chip::AdvanceTo(double t)
{
    while (m_t < t) {
        double next = t;
        bool windowEnds = false;
        if (!GatingMode()) {
            const double end = m_countStart + WindowSeconds();
            if (end <= t) {
                next = end;
                windowEnds = true;
            }
        }
        Integrate(std::max(0.0, next - m_t));
        m_t = std::max(m_t, next);
        if (windowEnds)
            Latch(WindowSeconds());
    }
}

void Chip::Integrate(double dt)
{
    m_refPhase += ReferenceHz() * dt;
    const double before = m_sensHz;
    const double after = std::max(0.0, before - kSensitivityHzPerRad * m_doseRate * dt);
    m_sensPhase += 0.5 * (before + after) * dt;
    m_sensHz = after;
    m_dose += m_doseRate * dt;
}

void Chip::StartCount()
{
    m_countStart = m_t;
    m_refPhaseAtStart = m_refPhase;
    m_sensPhaseAtStart = m_sensPhase;
}

void Chip::Latch(double gateSeconds)
{
    // Counters count oscillator edges, so a count can differ by one from f × gate.
    const double ref = std::floor(m_refPhase) - std::floor(m_refPhaseAtStart);
    const double sens = std::floor(m_sensPhase) - std::floor(m_sensPhaseAtStart);
    const uint32_t refCount = static_cast<uint32_t>(std::min(ref, 4294967295.0));
    const uint32_t sensCount = static_cast<uint32_t>(std::min(sens, 4294967295.0));
    m_refOverflow = refCount > reg::kCountMask || m_forceRefOverflow;
    m_sensOverflow = sensCount > reg::kCountMask || m_forceSensOverflow;
    m_refCount = refCount & reg::kCountMask;
    m_sensCount = sensCount & reg::kCountMask;
    m_refValid = m_sensValid = true;
    StartCount();
    Recharge(sensCount, gateSeconds);
}

// Compares each new sensor count with the threshold: in charge mode "Auto" with
// ECH set the chip recharges its sensor back to the target; otherwise it raises
// a charge request.
void Chip::Recharge(uint32_t sensCount, double gateSeconds)
{
    const uint8_t fieldMask = m_kind == ChipKind::KRV21A ? 0xFF : reg::kTargetMask31A;
    const uint32_t unit = CountsPerUnit();
    const uint32_t threshold = (m_config[reg::kThreshold] & fieldMask) * unit;
    const uint32_t target = (m_config[reg::kTarget] & fieldMask) * unit;
    if (sensCount >= threshold) {
        m_chargeRequest = false;
        return;
    }
    const uint8_t charge = m_config[reg::kCharge];
    const bool enabled = (charge & reg::kEch) != 0
        && (m_kind == ChipKind::KRV31A || (charge & reg::kChmodeMask) == reg::kChmodeAuto);
    if (!enabled || gateSeconds <= 0.0) {
        m_chargeRequest = true;
        return;
    }
    m_sensHz = target / gateSeconds;
    const unsigned mask = m_kind == ChipKind::KRV21A ? reg::kRchcntMask21A : reg::kRchcntMask31A;
    m_recharges = (m_recharges + 1) & mask;
    m_rechargeUntil = m_t + kRechargeSeconds;
    m_chargeRequest = false;
}

// --- Gate line (channel B bit 1)

void Chip::GateEdge(bool high, double t)
{
    AdvanceTo(t);
    if (!GatingMode())
        return;
    if (high && !m_gateOpen) {
        StartCount();
        m_gateOpen = true;
        m_refValid = m_sensValid = false;
    } else if (!high && m_gateOpen) {
        m_gateOpen = false;
        Latch(m_t - m_countStart);
    }
}

// --- Registers

uint8_t Chip::Status(uint8_t address) const
{
    const bool is21A = m_kind == ChipKind::KRV21A;
    auto top = [&](uint32_t count, bool overflow, bool valid, uint8_t signature) {
        return static_cast<uint8_t>(((count >> 16) & reg::kCountTopMask)
                                    | (overflow ? reg::kCountOverflow : 0)
                                    | (valid ? reg::kCountValid : 0)
                                    | (signature << reg::kSignatureShift));
    };
    switch (address) {
    case reg::kTemp:
        return static_cast<uint8_t>(std::clamp(std::lround(m_tempC), 0L, 255L));
    case reg::kRechargeStatus: {
        const unsigned mask = is21A ? reg::kRchcntMask21A : reg::kRchcntMask31A;
        return static_cast<uint8_t>((m_t < m_rechargeUntil ? reg::kRchev : 0)
                                    | (m_chargeRequest ? reg::kChreq : 0)
                                    | (m_recharges & mask));
    }
    case reg::kRefCountLow:      return m_refCount & 0xFF;
    case reg::kRefCountLow + 1:  return (m_refCount >> 8) & 0xFF;
    case reg::kRefCountHigh:
        return top(m_refCount, m_refOverflow, m_refValid, is21A ? reg::kRefSignature21A : 0);
    case reg::kSensCountLow:     return m_sensCount & 0xFF;
    case reg::kSensCountLow + 1: return (m_sensCount >> 8) & 0xFF;
    case reg::kSensCountHigh:
        return top(m_sensCount, m_sensOverflow, m_sensValid, is21A ? reg::kSensSignature21A : 0);
    case reg::kSerialLow:        return m_fuses & 0xFF;
    case reg::kSerialLow + 1:    return (m_fuses >> 8) & 0xFF;
    case reg::kSerialHigh:       return (m_fuses >> 16) & 0xFF;
    case reg::kChipId:
        if (is21A)
            return reg::kChipId21A;
        return m_index == 0 ? reg::kChipId31ASensor0 : reg::kChipId31ASensor1;
    default:
        if ((address >= reg::kConfigFirst && address <= reg::kConfigLast) || address == reg::kZapControl)
            return m_config[address];
        return 0;   // not decoded, or no register at that address
    }
}

uint8_t Chip::ReadRegister(uint8_t address, double t)
{
    AdvanceTo(t);
    address &= reg::kAddressMask;
    if (m_pinned[address] >= 0)
        return static_cast<uint8_t>(m_pinned[address]);
    return Status(address);
}

void Chip::WriteRegister(uint8_t address, uint8_t value, double t)
{
    address &= reg::kAddressMask;
    const bool writable = (address >= reg::kConfigFirst && address <= reg::kConfigLast)
        || address == reg::kZapControl;
    if (!writable)
        return;   // status and identity registers ignore writes
    AdvanceTo(t);
    const bool wasGating = GatingMode();
    const double oldWindow = WindowSeconds();
    m_config[address] = value;
    if (GatingMode() != wasGating) {
        // A new window mode starts from empty counters.
        StartCount();
        m_gateOpen = false;
        m_refCount = m_sensCount = 0;
        m_refValid = m_sensValid = false;
        m_refOverflow = m_sensOverflow = false;
    } else if (!GatingMode() && WindowSeconds() != oldWindow) {
        StartCount();
    }
}

// --- SPI port: command byte 0x40|address writes, 0x80|address reads, both
// with auto-increment, most significant bit first.

void Chip::Select(double t)
{
    AdvanceTo(t);
    m_spi = Spi::Command;
    m_shift = 0;
    m_bits = 0;
}

void Chip::Deselect()
{
    m_spi = Spi::Idle;
}

int Chip::OutputBit() const
{
    if (m_spi != Spi::Read)
        return -1;
    return (m_snapshot[m_address] >> (7 - m_bits)) & 1;
}

void Chip::ClockRise(int level, double t)
{
    switch (m_spi) {
    case Spi::Idle:
    case Spi::Ignore:
        return;
    case Spi::Read:
        if (++m_bits == kBitsPerByte) {
            m_bits = 0;
            m_address = (m_address + 1) & reg::kAddressMask;
        }
        return;
    case Spi::Command:
    case Spi::Write:
        break;
    }
    m_shift = static_cast<uint8_t>((m_shift << 1) | (level & 1));
    if (++m_bits < kBitsPerByte)
        return;
    m_bits = 0;
    const uint8_t byte = m_shift;
    if (m_spi == Spi::Write) {
        WriteRegister(m_address, byte, t);
        m_address = (m_address + 1) & reg::kAddressMask;
    } else if (byte & 0x80) {
        // The answer is taken in one go, so a burst never mixes two counter latches.
        m_address = byte & reg::kAddressMask;
        for (int a = 0; a < reg::kCount; ++a)
            m_snapshot[a] = ReadRegister(static_cast<uint8_t>(a), t);
        m_spi = Spi::Read;
    } else if (byte & 0x40) {
        m_address = byte & reg::kAddressMask;
        m_spi = Spi::Write;
    } else {
        m_spi = Spi::Ignore;
    }
}

// --- Zapping. A chip whose TZAP bit is set starts a programming session at the
// rising edge of the programming enable (B7). In a session a pulse on the data
// line (A1) marks the current fuse, and the next clock (A0) rising edge blows a
// marked fuse, turning its serial-number bit from 1 to 0 for good. Fuses are
// taken byte 0 to 2, bit 7 to 0 within a byte; KRV-21A needs one extra clock
// before each byte. The session ends when B7 falls; a strobe (B5) also clears
// TZAP.

void Chip::ProgramEnable(bool high)
{
    if (high && (m_config[reg::kZapControl] & reg::kTzap)) {
        m_zapSession = true;
        m_zapClocks = 0;
        m_zapMarked = false;
    } else if (!high) {
        m_zapSession = false;
    }
}

void Chip::ZapPulse()
{
    if (m_zapSession)
        m_zapMarked = true;
}

void Chip::ZapClock()
{
    if (!m_zapSession)
        return;
    const bool loadClock = m_kind == ChipKind::KRV21A;
    const int clocksPerByte = kBitsPerByte + (loadClock ? 1 : 0);
    const int byte = m_zapClocks / clocksPerByte;
    const int position = m_zapClocks % clocksPerByte - (loadClock ? 1 : 0);
    if (byte < kZapBytes && position >= 0 && m_zapMarked)
        m_fuses &= ~(1u << (byte * kBitsPerByte + (kBitsPerByte - 1 - position)));
    m_zapMarked = false;
    ++m_zapClocks;
}

void Chip::Strobe()
{
    m_zapSession = false;
    m_config[reg::kZapControl] &= static_cast<uint8_t>(~reg::kTzap);
}

// --- Test settings

void Chip::SetFrequencies(double refHz, double sensHz, double t)
{
    AdvanceTo(t);
    m_refNominalHz = refHz / (1.0 + kRefTempCoefficient * (m_tempC - kNominalTempC));
    m_sensHz = std::max(0.0, sensHz);
}

void Chip::SetTemperature(double celsius, double t)
{
    AdvanceTo(t);
    m_tempC = celsius;
}

void Chip::SetDoseRate(double radPerSecond, double t)
{
    AdvanceTo(t);
    m_doseRate = std::max(0.0, radPerSecond);
}

} // namespace sim
