// A compensation file with a full lookup table, for the load benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "production/CompensationFile.h"

// Builds a compensation file's text for the two given serials, with one table row per allowed row,
// so that a whole load fills the table to kCompLutMaxRows.
inline std::string TwoHundredRowFile(uint32_t serial1, uint32_t serial2)
{
    std::string text = "KRV21A_COMP_FILE\r\nMODE,1\r\n#GENERAL\r\nSN1,HZRAD1,TOFF1,SN2,HZRAD2,TOFF2\r\n" +
                       std::to_string(serial1) + ",412.9,-3," + std::to_string(serial2) +
                       ",300.5,4\r\n#SET TO ZERO\r\nOFF1,OFF2\r\n0.500000\t,-0.200000\r\n"
                       "#0, LINEAR\r\nA1,B1,A2,B2\r\n1.23456789,-12.5,0.99,7\r\n#1, LUT\r\nX1,Y1,X2,Y2\r\n";
    char row[128];
    for (int r = 0; r < kCompLutMaxRows; ++r) {
        // Each row steps x down by 100.37: r = 0 gives 50000.000, r = 1 gives 49899.630.
        const double x = 50000.0 - 100.37 * r;
        std::snprintf(row, sizeof row, "%.3f,%.3f,%.3f,%.3f\r\n", x, x + 12.25, x - 900.5, x - 877.125);
        text += row;
    }
    return text + "#EOLUT\r\n";
}
