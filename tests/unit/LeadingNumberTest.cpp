// The leading numbers the program reads from texts: the decimal number of a
// control's text or a compensation-file field, the file's unsigned fields and
// the typed reading period. One row per text, with what each reading makes of
// it, so where the readings differ shows side by side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "common/LeadingNumber.h"
#include "frame/Timing.h"
#include "production/CompensationFile.h"

namespace {

constexpr uint32_t kU32Max = std::numeric_limits<uint32_t>::max();
constexpr int32_t kI32Max = std::numeric_limits<int32_t>::max();

struct Case {
    std::string text;
    double real;            // a control's decimal text, a file's real field
    uint32_t fileUnsigned;  // a file's unsigned field: '-' negates modulo 2^32
    int32_t period;         // the typed period: '-' means no number
};

const Case kCases[] = {
    // plain numbers and what ends them
    {"1.5", 1.5, 1, 1},
    {"412.9", 412.9, 412, 412},
    {"123.0", 123.0, 123, 123},
    {"12.9", 12.9, 12, 12},
    {"2500", 2500.0, 2500, 2500},
    {"1500abc", 1500.0, 1500, 1500},
    {"  42x", 42.0, 42, 42},
    {"1,5", 1.0, 1, 1},
    {"5 6", 5.0, 5, 5},
    {"32.768\n10", 32.768, 32, 32},
    {"000000000000000000042", 42.0, 42, 42},
    {"1.5.5", 1.5, 1, 1},
    // blanks: the six of the C locale, nothing else
    {"\t7", 7.0, 7, 7},
    {" 700", 700.0, 700, 700},
    {" \t\n\v\f\r9", 9.0, 9, 9},
    {"\xC2\xA0" "9", 0.0, 0, 0},        // no-break space
    {"\xEF\xBC\x99", 0.0, 0, 0},        // full-width nine
    // signs
    {"+3", 3.0, 3, 3},
    {"+800", 800.0, 800, 800},
    {"-3", -3.0, 0xFFFFFFFDu, 0},
    {"-5", -5.0, 4294967291u, 0},
    {"-5000", -5000.0, 4294962296u, 0},
    {"-0.25", -0.25, 0, 0},
    {" -2.5", -2.5, 4294967294u, 0},
    {"-0", -0.0, 0, 0},
    {"-", 0.0, 0, 0},
    {"- 5", 0.0, 0, 0},
    {"+-5", 0.0, 0, 0},
    {"--5", 0.0, 0, 0},
    // fractions and exponents belong to the real reading only
    {".5", 0.5, 0, 0},
    {"5.", 5.0, 5, 5},
    {".", 0.0, 0, 0},
    {" 2e3x", 2000.0, 2, 2},
    {"1.5e3 Hz", 1500.0, 1, 1},
    {"2E-2", 0.02, 2, 2},
    {"1.e2", 100.0, 1, 1},
    {".e2", 0.0, 0, 0},
    {"1e5e5", 100000.0, 1, 1},
    {"1e", 1.0, 1, 1},
    {"1e+", 1.0, 1, 1},
    {"7e+", 7.0, 7, 7},
    // no number at all
    {"", 0.0, 0, 0},
    {"abc", 0.0, 0, 0},
    {"fast", 0.0, 0, 0},
    {"x1", 0.0, 0, 0},
    {"0x10", 0.0, 0, 0},
    {"nan", 0.0, 0, 0},
    {"inf", 0.0, 0, 0},
    {"-infinity", 0.0, 0, 0},
    // beyond the range of each reading
    {"1e999", 0.0, 1, 1},
    {"-1e999", 0.0, kU32Max, 0},
    {"1e-999", 0.0, 1, 1},
    {"2e-324", 0.0, 2, 2},
    {"1e-310", 1e-310, 1, 1},
    {"2147483647", 2147483647.0, 2147483647u, kI32Max},
    {"2147483648", 2147483648.0, 2147483648u, kI32Max},
    {"4294967295", 4294967295.0, kU32Max, kI32Max},
    {"4294967296", 4294967296.0, kU32Max, kI32Max},
    {"99999999999", 99999999999.0, kU32Max, kI32Max},
    {"-99999999999", -99999999999.0, 1, 0},
    {"99999999999999999999", 1e20, kU32Max, kI32Max},
};

} // namespace

TEST(LeadingNumbers, EveryReadingOfTheSameTexts)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        for (const double real : {ParseLeadingDouble(c.text), ReadRealField(c.text)}) {
            EXPECT_EQ(real, c.real);
            EXPECT_EQ(std::signbit(real), std::signbit(c.real));
        }
        EXPECT_EQ(ReadUnsignedField(c.text), c.fileUnsigned);
        EXPECT_EQ(ParsePeriodText(c.text), c.period);
    }
}
