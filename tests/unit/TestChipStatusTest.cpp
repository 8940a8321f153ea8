// The simulated board's answer at the test chip's status register.
#include "tests/unit/SimFixture.h"

TEST_F(OpenBoardTest, TestChipStatusAnswersAtSensor1OnlyAsTheTestAsks)
{
    constexpr uint8_t kStatus = 0x19;
    const auto readAt = [&](uint8_t sensor) {
        uint8_t value = 0xEE;
        EXPECT_TRUE(board.ReadRegister(&value, kStatus, sensor));
        return value;
    };
    EXPECT_EQ(readAt(1), 0x00);   // a charge that ended in time, unless asked otherwise

    sim::SetTestChipStatus(0x80);
    EXPECT_EQ(readAt(1), 0x80);
    EXPECT_EQ(readAt(0), 0x00);

    sim::SetTestChipStatus(0x00);
    EXPECT_EQ(readAt(1), 0x00);

    sim::SetTestChipStatus(0x41);
    sim::Reset();
    sim::SetRealTime(false);
    ASSERT_TRUE(board.Open(kBoardKind));
    EXPECT_EQ(readAt(1), 0x00);
}
