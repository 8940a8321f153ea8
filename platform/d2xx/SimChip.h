// A sensor chip of the simulated board: the register map of KRV-21A or KRV-31A
// behind a three-wire SPI port, two oscillators with their counters, the
// recharge logic and the one-time-programmable serial number.
#pragma once

#include <array>
#include <cstdint>

namespace sim {

enum class ChipKind { KRV21A, KRV31A };

// The registers and fields the chip models act on.
namespace reg {
constexpr int kCount = 64;
constexpr uint8_t kAddressMask = 0x3F;

constexpr uint8_t kTemp = 0x00;
constexpr uint8_t kRechargeStatus = 0x01;   // RCHEV, CHREQ, RCHCNT
constexpr uint8_t kRefCountLow = 0x03;      // REFCNT bits 0-7; 0x04 bits 8-15; 0x05 bits 16-17 and flags
constexpr uint8_t kRefCountHigh = 0x05;
constexpr uint8_t kSensCountLow = 0x06;     // SENSCNT, laid out as REFCNT
constexpr uint8_t kSensCountHigh = 0x08;
constexpr uint8_t kTarget = 0x09;           // TARG
constexpr uint8_t kThreshold = 0x0A;        // THRES
constexpr uint8_t kScale = 0x0B;            // TDIV, TWIN
constexpr uint8_t kCharge = 0x0D;           // CHMODE (KRV-21A), ECH
constexpr uint8_t kMode = 0x0E;             // WMODE
constexpr uint8_t kConfigFirst = 0x09;
constexpr uint8_t kConfigLast = 0x0F;
constexpr uint8_t kSerialLow = 0x10;        // SN bits 0-7; 0x11 bits 8-15; 0x12 bits 16-23
constexpr uint8_t kSerialHigh = 0x12;
constexpr uint8_t kChipId = 0x13;
constexpr uint8_t kZapControl = 0x14;

constexpr uint8_t kRchev = 0x80;
constexpr uint8_t kChreq = 0x40;
constexpr uint8_t kRchcntMask21A = 0x0F;
constexpr uint8_t kRchcntMask31A = 0x3F;    // bit 6 of the field is CHREQ's

constexpr uint8_t kCountTopMask = 0x03;
constexpr uint8_t kCountOverflow = 0x04;
constexpr uint8_t kCountValid = 0x08;
constexpr int     kSignatureShift = 4;
constexpr uint8_t kRefSignature21A = 0x5;
constexpr uint8_t kSensSignature21A = 0xA;
constexpr uint32_t kCountMask = 0x3FFFF;    // 18-bit counters

constexpr uint8_t kTdivMask21A = 0x03;
constexpr uint8_t kTdivMask31A = 0x01;
constexpr int     kTwinShift = 2;
constexpr uint8_t kTwinMask = 0x03;
constexpr uint8_t kTargetMask31A = 0x1F;
constexpr uint8_t kChmodeMask = 0x03;
constexpr uint8_t kChmodeAuto = 0x01;
constexpr uint8_t kEch = 0x40;
constexpr uint8_t kWmode = 0x01;
constexpr uint8_t kTzap = 0x02;

constexpr uint8_t kChipId21A = 0x01;
constexpr uint8_t kChipId31ASensor0 = 0x81;
constexpr uint8_t kChipId31ASensor1 = 0x83;
} // namespace reg

class Chip {
public:
    Chip(ChipKind kind, int index, uint32_t serial, double doseRate);

    ChipKind Kind() const { return m_kind; }

    // Brings oscillators, counters and dose up to time t (seconds).
    void AdvanceTo(double t);

    // --- SPI port (the board calls these with the chip's select line)
    void Select(double t);
    void Deselect();
    // The bit the chip puts on the data line for the next clock, or -1 when it
    // does not drive it.
    int  OutputBit() const;
    void ClockRise(int level, double t);

    // --- Lines from channel B and the zapping lines of channel A
    void GateEdge(bool high, double t);
    void ProgramEnable(bool high);
    void ZapPulse();
    void ZapClock();
    void Strobe();

    // --- Registers as the chip answers them at time t
    uint8_t ReadRegister(uint8_t address, double t);
    void    WriteRegister(uint8_t address, uint8_t value, double t);
    void    PinRegister(uint8_t address, uint8_t value) { m_pinned[address & reg::kAddressMask] = value; }
    void    UnpinRegister(uint8_t address) { m_pinned[address & reg::kAddressMask] = -1; }

    // --- Settings of the test interface
    void   SetFrequencies(double refHz, double sensHz, double t);
    void   SetTemperature(double celsius, double t);
    void   SetDoseRate(double radPerSecond, double t);
    void   ForceOverflow(bool reference, bool sensor) { m_forceRefOverflow = reference; m_forceSensOverflow = sensor; }
    void   SetSerial(uint32_t serial) { m_fuses = serial & kSerialMask; }
    double ReferenceHz() const;
    double SensorHz() const { return m_sensHz; }
    double Temperature() const { return m_tempC; }
    double Dose() const { return m_dose; }
    uint32_t Serial() const { return m_fuses; }

    static constexpr uint32_t kSerialMask = 0xFFFFFF;

private:
    bool     GatingMode() const { return (m_config[reg::kMode] & reg::kWmode) != 0; }
    double   WindowSeconds() const;
    uint32_t CountsPerUnit() const;
    void     Integrate(double dt);
    void     StartCount();
    void     Latch(double gateSeconds);
    void     Recharge(uint32_t sensCount, double gateSeconds);
    uint8_t  Status(uint8_t address) const;

    enum class Spi { Idle, Command, Write, Read, Ignore };

    ChipKind m_kind;
    int      m_index;
    std::array<uint8_t, reg::kCount> m_config{};   // 0x09-0x0F and 0x14 as written
    std::array<int, reg::kCount> m_pinned;         // test overrides, -1 for none
    uint32_t m_fuses;

    // Oscillators and time
    double m_t = 0.0;
    double m_refNominalHz;   // at kNominalTempC
    double m_sensHz;
    double m_tempC;
    double m_doseRate;
    double m_dose = 0.0;
    double m_refPhase = 0.0;     // cycles since power-up
    double m_sensPhase = 0.0;

    // Counters: running count since m_countStart, last latched result
    double   m_countStart = 0.0;
    double   m_refPhaseAtStart = 0.0;
    double   m_sensPhaseAtStart = 0.0;
    bool     m_gateOpen = false;
    uint32_t m_refCount = 0, m_sensCount = 0;
    bool     m_refValid = false, m_sensValid = false;
    bool     m_refOverflow = false, m_sensOverflow = false;
    bool     m_forceRefOverflow = false, m_forceSensOverflow = false;

    // Recharge
    unsigned m_recharges = 0;
    bool     m_chargeRequest = false;
    double   m_rechargeUntil = -1.0;

    // SPI port
    Spi     m_spi = Spi::Idle;
    uint8_t m_shift = 0;
    int     m_bits = 0;
    uint8_t m_address = 0;
    std::array<uint8_t, reg::kCount> m_snapshot{};

    // Zapping
    bool m_zapSession = false;
    int  m_zapClocks = 0;
    bool m_zapMarked = false;
};

} // namespace sim
