// Which FTDI chip a device is, from its descriptors: only the board's FT2232H
// is ever opened, and every other chip is named for the technician as libftdi1
// would type it, a release it does not know as unknown with its number.
#include <gtest/gtest.h>

#include "platform/d2xx/FtdiChips.h"

using d2xx::FtdiIds;

TEST(FtdiChips, OnlyTheBoardsChipIsOpenedAndEveryOtherIsNamed)
{
    struct Case {
        FtdiIds     ids;
        bool        board;
        const char* description;
    };
    const Case cases[] = {
        {{0x6010, 0x0700, 0, 2}, true, "an FT2232H (0403:6010, bcdDevice 7.00, 2 interfaces)"},
        {{0x6010, 0x0500, 0, 2}, false, "an FT2232C/D (0403:6010, bcdDevice 5.00, 2 interfaces), which has an MPSSE "
                                        "engine on channel A only"},
        {{0x6001, 0x0600, 3, 1}, false, "an FT232R or FT245R (0403:6001, bcdDevice 6.00, 1 interface), which has no "
                                        "MPSSE engine"},
        {{0x6011, 0x0800, 0, 4}, false, "an FT4232H (0403:6011, bcdDevice 8.00, 4 interfaces), which has four "
                                        "channels, not the board's two"},
        {{0x6014, 0x0900, 3, 1}, false, "an FT232H (0403:6014, bcdDevice 9.00, 1 interface), which has a single "
                                        "channel"},
        {{0x6015, 0x1000, 3, 1}, false, "an FT-X series chip (0403:6015, bcdDevice 10.00, 1 interface), which has no "
                                        "MPSSE engine"},
        // An AM and a BM without a serial number both report 2.00.
        {{0x6001, 0x0200, 3, 1}, false, "an FT8U232AM (0403:6001, bcdDevice 2.00, 1 interface), which has no MPSSE "
                                        "engine"},
        {{0x6001, 0x0200, 0, 1}, false, "an FT232BM or FT245BM (0403:6001, bcdDevice 2.00, 1 interface), which has "
                                        "no MPSSE engine"},
        {{0x6014, 0x2800, 3, 1}, false, "an FTDI chip of a kind libftdi1 does not know (0403:6014, bcdDevice 28.00, "
                                        "1 interface)"},
        // The board's release with ids that are not its own.
        {{0x6011, 0x0700, 0, 2}, false, "an FT2232H (0403:6011, bcdDevice 7.00, 2 interfaces), which does not show "
                                        "the board's USB ids"},
        {{0x6014, 0x0700, 0, 1}, false, "an FT2232H (0403:6014, bcdDevice 7.00, 1 interface), which does not show "
                                        "the board's USB ids"},
        // The board's ids with other than its two interfaces (a configuration
        // the bus could not read counts as one).
        {{0x6010, 0x0700, 0, 1}, false, "an FT2232H (0403:6010, bcdDevice 7.00, 1 interface), which shows 1 "
                                        "interface, not the board's two"},
        {{0x6010, 0x0700, 0, 4}, false, "an FT2232H (0403:6010, bcdDevice 7.00, 4 interfaces), which shows 4 "
                                        "interfaces, not the board's two"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d2xx::IsBoardChip(c.ids), c.board) << c.description;
        EXPECT_EQ(d2xx::DescribeChip(c.ids), c.description);
    }
}
