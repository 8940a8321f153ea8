// Which configuration control stands for which register bits, per chip model.
// Packing the controls into an image and showing an image on the controls both
// walk these tables, so each mapping is written once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/State.h"

enum class eConfigControl : uint8_t {
    Check,   // check box: one bit
    Spin,    // spin control: a field, value shifted to the field's lowest bit
    Choice,  // combo box: a field, item index shifted likewise
    Sens,    // the "Sens" combo: E9S and NEIDCM together
};

struct sConfigField {
    int            idBase;   // window id of sensor 0; sensor 1 is idBase + 1
    eConfigControl control;
    uint8_t        reg;
    uint8_t        mask;     // the bits of the field in `reg`
};

struct sConfigTable {
    const sConfigField* fields;
    size_t              count;
    // KRV-21A keeps the threshold below the target when packing.
    bool    thresholdBelowTarget;
    // The display derives the "Sens" choice from E9S and NEIDCM (KRV-21A only).
    bool    sensFollowsBits;
    // "FORCECH" is enabled by the charge mode and DANFG (KRV-21A only).
    bool    forcechRule;
    uint8_t rechargeMask;    // TARG and THRES bits of registers 0x09 and 0x0A
    uint8_t tdivMask;
    int     unitCounts;      // counts per TARG unit at TDIV 0
    int     tdivStep;        // each TDIV step divides the unit by 2 to this power

    const sConfigField* begin() const { return fields; }
    const sConfigField* end() const { return fields + count; }
};

// Control values in table order: 0/1 for check boxes, the value of a spin, the
// item index of a choice (-1 when nothing is selected).
using ConfigValues = std::vector<int>;

constexpr int kNoSelection = -1;
constexpr int kSensHigh    = 0;   // "HSENS": E9S 1, NEIDCM 0
constexpr int kSensLow     = 1;   // "LSENS": E9S 0, NEIDCM 1

// The table of a chip model, or null for a kind without register handling.
const sConfigTable* ConfigTableFor(uint8_t sensorType);

// Lowest bit of a non-zero mask.
constexpr int MaskShift(uint8_t mask)
{
    int shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    return shift;
}

// Writes one control's value into the image. Bits outside the field keep their
// value even when the value does not fit, and a negative value (a choice
// without a selection) leaves the field alone.
void PackField(sRegImage& image, const sConfigField& field, int value);

// The value a control shows for the image; `current` is what it shows now,
// which the "Sens" rule keeps when E9S and NEIDCM name no sensitivity.
int FieldValue(const sRegImage& image, const sConfigField& field, int current);

// The "Sens" item that E9S and NEIDCM select, or `current` for any other pair.
int SensItemFromBits(bool e9s, bool neidcm, int current);

// A threshold at or above the target goes right below it; with a target of 0
// nothing lies below, and the threshold becomes 0.
uint8_t ThresholdBelowTarget(uint8_t threshold, uint8_t target);

// Packs control values (table order) into the image, as the technician set them.
void PackConfig(const sConfigTable& table, const ConfigValues& values, sRegImage& image);

// Sets the control values (table order) from the image; values the display
// leaves alone keep what `values` holds.
void UnpackConfig(const sConfigTable& table, const sRegImage& image, ConfigValues& values);
