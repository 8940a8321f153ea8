// Compensation files: the text reader, the parser of the calibration they hold
// and the rewrite of their zero-offset line. Plain functions on bytes and text;
// the main frame applies the results to the records and the page controls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "production/FileAccess.h"

constexpr const char* kCompFileKey21A = "KRV21A_COMP_FILE";
constexpr const char* kCompFileKey31A = "KRV31A_COMP_FILE";
constexpr const char* kCompSectionGeneral   = "#GENERAL";
constexpr const char* kCompSectionSetToZero = "#SET TO ZERO";
constexpr const char* kCompSectionLinear    = "#0, LINEAR";
constexpr const char* kCompSectionLut       = "#1, LUT";
constexpr const char* kCompLutEnd           = "#EOLUT";
constexpr int kCompLutMaxRows = 200;
constexpr int kCompSensors    = 2;

struct sTextFile {
    bool opened = false;    // read whole: a regular file within the size bound
    bool decoded = false;   // false also when it was not read
    std::string error;      // why it was not read, naming the path
    std::string text;       // UTF-8 without a byte-order mark; empty unless decoded
};

// Decodes a file's bytes. A byte-order mark (UTF-8, UTF-16 or UTF-32, either
// byte order) selects the encoding; without one the text must be UTF-8. Text
// that does not decode gives no text and `decoded` false.
sTextFile DecodeTextFile(std::string bytes);

// Reads the whole file (a regular file of at most kProductionFileMaxBytes) and
// decodes it; anything else, or a read error, gives no text and `error`.
sTextFile ReadTextFile(const std::string& path);

// Cursor over the lines of a text. Lines end with CR LF, LF or CR; a final line
// end adds no empty line. Line 1 is taken first; each later take moves on and
// yields the line it lands on, or an empty line once past the last one. Lines
// are found as the cursor reaches them, so lines never taken cost nothing.
class cLineReader {
public:
    explicit cLineReader(std::string_view text) : m_text(text) { Take(0); }

    std::string FirstLine();
    std::string NextLine();
    // True once the cursor has passed the last line; the last line itself is read.
    bool Eof() const { return m_begin >= m_text.size(); }
    // Takes lines until one equals `marker` exactly; false when the file ends first.
    bool FindSection(std::string_view marker);

    // Offsets in the text: where the line at the cursor begins, where its text
    // ends (its line end follows), and where the next line begins.
    size_t LineBegin() const { return m_begin; }
    size_t LineEnd() const { return m_end; }
    size_t NextBegin() const { return m_next; }

private:
    void Take(size_t begin);
    std::string_view Line() const { return m_text.substr(m_begin, m_end - m_begin); }

    std::string_view m_text;
    size_t m_begin = 0;
    size_t m_end = 0;
    size_t m_next = 0;
};

// Field `index` (from 0) of a comma-separated line; "" when the line has fewer.
std::string CommaField(const std::string& line, size_t index);

// Decimal unsigned integer after leading blanks, up to the first non-digit; a
// leading minus negates it modulo 2^32. Values past 32 bits stay at the largest.
uint32_t ReadUnsignedField(const std::string& field);

// Decimal real with "." and an optional exponent after leading blanks, up to the
// first character that cannot continue it; 0.0 without a number. Only finite
// values are read: a number beyond the range of a double reads as 0.0.
double ReadRealField(const std::string& field);

// How far a load got; each value includes everything the ones before it stored.
enum class eCompLoadEnd {
    KeyMismatch,     // nothing read
    NoGeneral,       // nothing stored
    SerialMismatch,  // `generalStored` sensors have sensitivity and thermometer offset
    NoSetToZero,     // both sensors' sensitivity and thermometer offset
    NoLinear,        // ... and the zero offsets
    NoLut,           // ... and a, b; the mode selectors go to "Linear"
    Complete,        // ... and the table; controls filled
};

struct sCompSensor {
    double  hzPerRad   = 0.0;
    int32_t tempOffset = 0;
    double  radsOffset = 0.0;
    double  linearA    = 0.0;
    double  linearB    = 0.0;
};

struct sCompLutRow {
    double x[kCompSensors];
    double y[kCompSensors];
};

struct sCompensationData {
    eCompLoadEnd end = eCompLoadEnd::KeyMismatch;
    uint32_t modeIndex = 0;
    int generalStored = 0;
    sCompSensor sensor[kCompSensors];
    std::vector<sCompLutRow> lut;   // at most kCompLutMaxRows
};

// Parses the decoded text of a compensation file for the pair with serial
// numbers `serial`. `key` is the key line the chip model expects; nullptr skips
// the check.
sCompensationData ParseCompensationFile(std::string_view text, const char* key,
                                        const uint32_t (&serial)[kCompSensors]);

// "COMP_KRV_" + serial number of sensor 1 in decimal + ".txt".
std::string CompensationFileName(uint32_t serialSensor1);

// printf "%f" and "%g" in the C locale.
std::string FormatFixed(double value);
// One "x,y\n" line per row of `column`, both "%g".
std::string LutText(const std::vector<sCompLutRow>& rows, int column);
// The sensitivity spin's value: truncated toward zero, kept within int.
int SensitivityValue(double hzPerRad);

// The data line that replaces the one after "#SET TO ZERO": "%f\t,%f".
std::string ZeroOffsetLine(double offsetSensor1, double offsetSensor2);

enum class eZeroSaveEnd {
    KeyMismatch,
    NoGeneral,
    SerialMismatch,
    NoSetToZero,
    Rewritten,
};

struct sZeroSave {
    eZeroSaveEnd end = eZeroSaveEnd::KeyMismatch;
    std::string content;   // the whole new file when rewritten
};

// The file with its "#SET TO ZERO" data line replaced by the new offsets. Every
// other line keeps its text and its line end; the new line ends in CR LF.
sZeroSave RewriteZeroOffsets(std::string_view text, const char* key,
                             const uint32_t (&serial)[kCompSensors], double offsetSensor1,
                             double offsetSensor2);

// Offset plus the result shown, kept within the doubles.
double AddToOffset(double offset, double result);
