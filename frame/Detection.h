// Telling the chip model on the board from its registers, and what the main
// panel offers for each model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

#include "frame/State.h"

constexpr int  kTypeSuffixCount = 7;
constexpr int  kLabProcedure = 6;              // "6- Medidas Labo"
constexpr char kBoardName[] = " KRV1DEMO";

// File-name suffix of each sensor kind, indexed by eSensorType.
void FillTypeSuffixes(wxString (&suffix)[kTypeSuffixCount]);

// The model on the board, from the working images just read: a KRV-21A
// signature on sensor 0 wins, a KRV-31A identity on sensor 1 comes next, and
// anything else (no chip, a bus of zeros or ones, a mixed pair) is a KRV-21A.
uint8_t DecideSensorType(const sRegImage& sensor0, const sRegImage& sensor1);

// "KRV-21A KRV1DEMO" or "KRV-31A KRV1DEMO".
std::string SensorTypeLabelText(uint8_t sensorType);

// How the main panel is cut down to one chip model.
struct sKindAdaptation {
    // Notebook positions, each counted at the moment of its removal.
    std::vector<int> pagesToRemove;
    // Controls disabled for the whole run.
    std::vector<int> disabledIds;
    bool disableFactoryMenu;
    int  tdivMax;          // "TDIV" spins
    int  rechargeMax;      // "Recharge threshold" and "Recharge target" spins
};

sKindAdaptation KindAdaptation(uint8_t sensorType);
