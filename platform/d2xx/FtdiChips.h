// Which FTDI chip a USB device is, from its descriptors alone: the bus lists
// them without opening anything, so a device that is not the board's chip can
// be left as it is, its kernel driver and settings untouched.
#pragma once

#include <cstdint>
#include <string>

namespace d2xx {

struct FtdiIds {
    uint16_t product = 0;       // idProduct; the vendor is FTDI's own
    uint16_t bcdDevice = 0;     // the chip's release number: tells the chip type
    uint8_t  serialIndex = 0;   // iSerialNumber, 0 when the chip has none
    int      interfaces = 0;    // bNumInterfaces: one per channel
};

// The board's chip: a two-channel FT2232H with FTDI's ids.
bool IsBoardChip(const FtdiIds& ids);

// What the chip is, its ids, and what keeps it from driving the board, e.g.
// "an FT232R or FT245R (0403:6001, bcdDevice 6.00, 1 interface), which has no
// MPSSE engine". A release libftdi1 does not know is named as such, with its value.
std::string DescribeChip(const FtdiIds& ids);

} // namespace d2xx
