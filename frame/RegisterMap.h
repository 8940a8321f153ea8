// Register addresses and bit fields of the sensor chips, as the application uses them.
#pragma once

#include <cstdint>

namespace reg {

// Status and identity registers, shared by KRV-21A and KRV-31A.
constexpr uint8_t kTemp        = 0x00;
constexpr uint8_t kRecharge    = 0x01;  // RCHEV, CHREQ, RCHCNT
constexpr uint8_t kRefCount0   = 0x03;
constexpr uint8_t kRefCount1   = 0x04;
constexpr uint8_t kRefCount2   = 0x05;  // counter bits 16-17, REFOVF, REFVLD, REFSIG
constexpr uint8_t kSensCount0  = 0x06;
constexpr uint8_t kSensCount1  = 0x07;
constexpr uint8_t kSensCount2  = 0x08;  // counter bits 16-17, SENSOVF, SENSVLD, SENSSIG
constexpr uint8_t kSerial0     = 0x10;
constexpr uint8_t kSerial1     = 0x11;
constexpr uint8_t kSerial2     = 0x12;
constexpr uint8_t kChipId      = 0x13;
constexpr uint8_t kZapControl  = 0x14;

// The serial number in the bytes of kSerial0, kSerial1 and kSerial2, in that
// order: kSerial0 holds its low byte.
inline uint32_t SerialNumberIn(const uint8_t* serialBytes)
{
    return (static_cast<uint32_t>(serialBytes[2]) << 16) | (static_cast<uint32_t>(serialBytes[1]) << 8)
        | serialBytes[0];
}

// Configuration block, written every cycle.
constexpr uint8_t kTarget      = 0x09;  // TARG
constexpr uint8_t kThreshold   = 0x0A;  // THRES
constexpr uint8_t kConfig0B    = 0x0B;
constexpr uint8_t kConfig0C    = 0x0C;
constexpr uint8_t kConfig0D    = 0x0D;
constexpr uint8_t kConfig0E    = 0x0E;
constexpr uint8_t kConfig0F    = 0x0F;

constexpr uint8_t kReadFirst   = 0x00;
constexpr uint8_t kReadCount   = 21;    // 0x00..0x14
constexpr uint8_t kConfigFirst = 0x09;
constexpr uint8_t kConfigCount = 7;     // 0x09..0x0F

// Register 0x01
constexpr uint8_t kRchev        = 0x80;
constexpr uint8_t kChreq        = 0x40;
constexpr uint8_t kRchcnt21A    = 0x0F;
constexpr uint8_t kRchcnt31A    = 0x7F;  // overlaps CHREQ on KRV-31A

// Registers 0x05 and 0x08
constexpr uint8_t kCountHighBits = 0x03;
constexpr uint8_t kOverflow      = 0x04;
constexpr uint8_t kValid         = 0x08;
constexpr uint8_t kSignatureMask = 0xF0;
constexpr int     kSignatureShift = 4;
constexpr uint8_t kRefSig21A     = 0x5;
constexpr uint8_t kSensSig21A    = 0xA;
constexpr uint8_t kRefSig31A     = 0x0;
constexpr uint8_t kSensSig31A    = 0x0;

constexpr uint8_t kChipId31A     = 0x80;  // CHIPID bit 7: KRV-31A

// Register 0x0B
constexpr uint8_t kTdivMask21A  = 0x03;
constexpr uint8_t kTdivMask31A  = 0x01;
constexpr int     kTwinShift    = 2;
constexpr uint8_t kTwinMask     = 0x0C;
constexpr int     kRefShift21A  = 4;
constexpr uint8_t kRefMask21A   = 0x70;
constexpr uint8_t kNen3v21A     = 0x80;
constexpr uint8_t kEndch31A     = 0x10;
constexpr uint8_t kNchp31A      = 0x20;
constexpr uint8_t kEvbchp31A    = 0x40;
constexpr uint8_t kEawr31A      = 0x80;

// Register 0x0C
constexpr uint8_t kE9s     = 0x01;
constexpr uint8_t kSnrf    = 0x02;
constexpr uint8_t kNeidcm  = 0x04;
constexpr uint8_t kEnosc   = 0x08;
constexpr uint8_t kNelf    = 0x10;
constexpr uint8_t kEntemp  = 0x20;
constexpr uint8_t kNebuf   = 0x40;
constexpr uint8_t kForcech21A = 0x80;
constexpr uint8_t kFch31A     = 0x80;

// Register 0x0D
constexpr uint8_t kChmodeMask21A = 0x03;
constexpr uint8_t kSetMask31A    = 0x07;
constexpr uint8_t kE2v31A        = 0x08;
constexpr uint8_t kNasnr         = 0x10;
constexpr uint8_t kEpwr31A       = 0x20;
constexpr uint8_t kEch           = 0x40;
constexpr uint8_t kEnmc31A       = 0x80;

// Register 0x0E
constexpr uint8_t kWmode   = 0x01;
constexpr uint8_t kMintoc  = 0x02;
constexpr uint8_t kEdirt   = 0x04;
constexpr uint8_t kLown    = 0x08;
constexpr uint8_t kDanfg21A  = 0x10;
constexpr uint8_t kChfilt21A = 0x20;
constexpr uint8_t kOutsel21A = 0x40;
constexpr uint8_t kStd21A    = 0x80;

// Register 0x14 (KRV-21A bits; outside the configuration block)
constexpr uint8_t kEnitest21A = 0x01;
constexpr uint8_t kTzap21A    = 0x02;
constexpr uint8_t kSwsnrf21A  = 0x04;
constexpr uint8_t kTcnt21A    = 0x08;

// KRV-21A TARG and THRES fill their registers; KRV-31A's use bits 0-4 and
// bits 5-7 keep their image value.
constexpr uint8_t kTarg21AMask = 0xFF;
constexpr uint8_t kTarg31AMask = 0x1F;

// Counts per TARG/THRES unit: KRV-21A 1024 >> TDIV, KRV-31A 8192 >> (3 x TDIV).
constexpr int kUnitCounts21A    = 1024;
constexpr int kTdivStep21A      = 1;
constexpr int kUnitCounts31A    = 8192;
constexpr int kTdivStep31A      = 3;

// Chip identities with a name of their own.
constexpr uint8_t kChipId21A_0 = 0x00;
constexpr uint8_t kChipId21A_Z = 0x01;
constexpr uint8_t kChipId21A_Y = 0x02;
constexpr uint8_t kChipId31A_0 = 0x80;
constexpr uint8_t kChipId31A_Z = 0x81;
constexpr uint8_t kChipId31A_Y = 0x83;

} // namespace reg
