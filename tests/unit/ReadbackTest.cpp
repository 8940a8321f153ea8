/*
 * Checks SpiReadback, which compares registers read from the chip with the held image, copies some
 * read bytes into the image, and returns whether a mismatch counts as an error. In each case the
 * two differ in exactly one byte, so the image afterwards shows whether that byte was copied.
 */
#include <gtest/gtest.h>

#include "frame/Readback.h"
#include "tests/support/RegImage.h"

// Status registers always follow the chip; configuration registers never do;
// identity registers follow it until the reading has started.
TEST(SpiReadback, CopiesAndComparesByRegisterBlock)
{
    struct Case {
        const char* what;
        int address;
        bool started;
        bool error;
        uint8_t imageAfter;
    };
    // Addresses sit at the block edges: 0x00 and 0x08 status, 0x09 and 0x0F configuration, 0x10
    // and 0x14 identity. An imageAfter of 0xAA means the read byte was copied; 0x11 means the
    // image kept its own.
    const Case cases[] = {
        {"status copied before start",        0x00, false, false, 0xAA},
        {"status copied while started",       0x08, true,  false, 0xAA},
        {"config kept, no error before start", 0x09, false, false, 0x11},
        {"config kept, error while started",  0x0F, true,  true,  0x11},
        {"identity copied before start",      0x10, false, false, 0xAA},
        {"identity kept, error while started", 0x14, true, true,  0x11},
        {"beyond the burst untouched",        0x15, true,  false, 0x11},
    };
    for (const auto& c : cases) {
        sRegImage read = Filled(0x11);
        sRegImage image = Filled(0x11);
        read[c.address] = 0xAA;
        EXPECT_EQ(SpiReadback(read, image, c.started), c.error) << c.what;
        EXPECT_EQ(image[c.address], c.imageAfter) << c.what;
    }
}

TEST(SpiReadback, EqualBytesWhileStartedAreNoError)
{
    sRegImage read = Filled(0x42);
    sRegImage image = Filled(0x42);
    read[0x03] = 0x99;  // counters move every cycle
    EXPECT_FALSE(SpiReadback(read, image, true));
    // A status byte that differs while started is copied, not reported.
    EXPECT_EQ(image[0x03], 0x99);
}
