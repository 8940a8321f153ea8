// The chip types by bcdDevice, as libftdi1 1.5 tells them apart when it opens
// a chip; it has no name for any other release and calls it a BM.
#include "platform/d2xx/FtdiChips.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace d2xx {
namespace {

constexpr uint16_t kBoardProduct = 0x6010;
constexpr uint16_t kFt2232hRelease = 0x0700;
constexpr int      kBoardInterfaces = 2;
// An AM reports 2.00; so does a BM whose EEPROM gives no serial number.
constexpr uint16_t kAmRelease = 0x0200;

struct ChipKind {
    uint16_t    bcdDevice;
    const char* name;
    const char* lack;   // what keeps it from driving the board
};

constexpr ChipKind kKinds[] = {
    {0x0200, "an FT8U232AM", "has no MPSSE engine"},
    {0x0400, "an FT232BM or FT245BM", "has no MPSSE engine"},
    {0x0500, "an FT2232C/D", "has an MPSSE engine on channel A only"},
    {0x0600, "an FT232R or FT245R", "has no MPSSE engine"},
    {0x0700, "an FT2232H", nullptr},   // the board's own kind: see BoardKindLack
    {0x0800, "an FT4232H", "has four channels, not the board's two"},
    {0x0900, "an FT232H", "has a single channel"},
    {0x1000, "an FT-X series chip", "has no MPSSE engine"},
};

const ChipKind* KindOf(const FtdiIds& ids)
{
    const uint16_t release = ids.bcdDevice == kAmRelease && ids.serialIndex == 0 ? 0x0400 : ids.bcdDevice;
    const ChipKind* kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                        [release](const ChipKind& k) { return k.bcdDevice == release; });
    return kind != std::end(kKinds) ? kind : nullptr;
}

std::string Interfaces(int count)
{
    return std::to_string(count) + (count == 1 ? " interface" : " interfaces");
}

// What keeps a chip of the board's own kind from being the board.
std::string BoardKindLack(const FtdiIds& ids)
{
    if (ids.product != kBoardProduct)
        return "does not show the board's USB ids";
    return "shows " + Interfaces(ids.interfaces) + ", not the board's two";
}

} // namespace

bool IsBoardChip(const FtdiIds& ids)
{
    return ids.product == kBoardProduct && ids.bcdDevice == kFt2232hRelease && ids.interfaces == kBoardInterfaces;
}

std::string DescribeChip(const FtdiIds& ids)
{
    // bcdDevice is binary-coded decimal, written as lsusb writes it.
    char detail[80];
    std::snprintf(detail, sizeof detail, "(0403:%04x, bcdDevice %x.%02x, %s)", ids.product, ids.bcdDevice >> 8,
                  ids.bcdDevice & 0xFF, Interfaces(ids.interfaces).c_str());
    const ChipKind* kind = KindOf(ids);
    if (IsBoardChip(ids))
        return std::string(kind->name) + " " + detail;
    if (kind == nullptr)
        return std::string("an FTDI chip of a kind libftdi1 does not know ") + detail;
    return std::string(kind->name) + " " + detail + ", which "
        + (kind->lack != nullptr ? std::string(kind->lack) : BoardKindLack(ids));
}

} // namespace d2xx
