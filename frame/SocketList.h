// The sockets of the board: which records take part, the "Display" choices
// and the Data Matrix headings.
#pragma once

#include <array>
#include <string>

// The one socket of this board, as the log files number it.
constexpr int kBoardSocketNumber = 253;

constexpr int kListDefaultWidth = -1;   // the list control chooses

struct sDataMatrixColumn {
    const char* heading;
    int width;
};

constexpr std::array<sDataMatrixColumn, 9> kDataMatrixColumns = {{
    {"Sck", 45},
    {"SN_0", kListDefaultWidth},
    {"SN_1", kListDefaultWidth},
    {"FSENS_0", 90},
    {"FSENS_1", 90},
    {"FREF_0", 90},
    {"FREF_1", 90},
    {"TEMP_0", 75},
    {"TEMP_1", 75},
}};

constexpr char kDataMatrixRowLabel[] = "ITEM1";
constexpr char kDataMatrixUnknownCell[] = "UNKNOWN";

// "Socket 0-0-0" for tray 0, carrier 0, socket 0.
std::string SocketEntryText(int tray, int carrier, int socket);
