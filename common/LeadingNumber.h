// The leading number of a text, as typed into a control or written into a
// file: blanks first, then an optional sign, then the number; whatever follows
// the number is not read, and a text without one reads as zero.
#pragma once

#include <cstdint>
#include <string_view>

// Decimal digits with an optional "." (digits on at least one side of it) and
// an optional exponent, which counts only with a digit: "1.5e3 Hz" gives 1500,
// "7e+" gives 7. Only finite numbers are read: "inf", "nan" and numbers beyond
// the range of a double give 0.
double ParseLeadingDouble(std::string_view text);

// What a '-' before an unsigned number does.
enum class eMinusSign {
    Wraps,      // negates it modulo 2^32, so "-3" stored in a signed field is -3
    NoNumber,   // the text holds no unsigned number: 0
};

// Decimal digits only ("12.9" gives 12), saturating at `largest`.
uint32_t ParseLeadingUnsigned(std::string_view text, uint32_t largest, eMinusSign minus);
