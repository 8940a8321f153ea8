// Support for tests of the driver and the simulated board.
#pragma once

#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "controller/UsbBoard.h"
#include "platform/d2xx/Backend.h"
#include "platform/d2xx/SimBoard.h"

using Bytes = std::vector<uint8_t>;

// "80 1A 9B" -> {0x80, 0x1A, 0x9B}
inline Bytes Hex(const std::string& text)
{
    Bytes bytes;
    std::istringstream in(text);
    std::string item;
    while (in >> item)
        bytes.push_back(static_cast<uint8_t>(std::stoul(item, nullptr, 16)));
    return bytes;
}

inline Bytes Repeat(const Bytes& pattern, size_t times)
{
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

// A fresh simulated board from the default settings, its clock moving only with
// the host's traffic and AdvanceTime, so counts are repeatable.
class SimTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("KORVA_USB", "simulated", 0); }

    void SetUp() override
    {
        ASSERT_TRUE(d2xx::UsingSimulatedBoard()) << "the driver tests need KORVA_USB=simulated";
        for (const char* name : {"KORVA_SIM_CHIP", "KORVA_SIM_SERIALS", "KORVA_SIM_DOSE_RATE",
                                 "KORVA_SIM_TRACE", "KORVA_SIM_UNPLUG_AFTER"})
            unsetenv(name);
        Rebuild();
    }

    // Builds the board again from the environment, as the program would see it.
    void Rebuild()
    {
        sim::Reset();
        sim::SetRealTime(false);
        sim::SetDoseRate(0.0);
    }
};

// The same with the driver's board opened and the records of the opening cleared.
class OpenBoardTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        ASSERT_TRUE(board.Open(kBoardKind));
        sim::ClearRecords();
    }

    static constexpr int kBoardKind = 2;
    cUsbBoard board{65535};
};
