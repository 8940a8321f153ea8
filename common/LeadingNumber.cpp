#include "common/LeadingNumber.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace {

enum class eForm { Integer, Real };

// Where the number stands in a text, without its sign.
struct sNumberSpan {
    bool   negative = false;
    bool   found = false;   // at least one digit
    size_t begin = 0;
    size_t end = 0;
};

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t SkipDigits(std::string_view text, size_t at)
{
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    return at;
}

sNumberSpan ScanLeadingNumber(std::string_view text, eForm form)
{
    sNumberSpan span;
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        span.negative = text[i] == '-';
        ++i;
    }
    span.begin = i;
    span.end = SkipDigits(text, i);
    span.found = span.end > span.begin;
    if (form == eForm::Integer)
        return span;

    if (span.end < text.size() && text[span.end] == '.') {
        const size_t fraction = SkipDigits(text, span.end + 1);
        span.found = span.found || fraction > span.end + 1;
        span.end = fraction;
    }
    // An exponent without digits is not part of the number.
    if (span.found && span.end < text.size() && (text[span.end] == 'e' || text[span.end] == 'E')) {
        size_t exponent = span.end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        const size_t digits = SkipDigits(text, exponent);
        if (digits > exponent)
            span.end = digits;
    }
    return span;
}

} // namespace

double ParseLeadingDouble(std::string_view text)
{
    const sNumberSpan span = ScanLeadingNumber(text, eForm::Real);
    if (!span.found)
        return 0.0;
    double value = 0.0;
    // Out of range either way: too small to tell from zero, or too large to be finite.
    const auto result = std::from_chars(text.data() + span.begin, text.data() + span.end, value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return span.negative ? -value : value;
}

uint32_t ParseLeadingUnsigned(std::string_view text, uint32_t largest, eMinusSign minus)
{
    const sNumberSpan span = ScanLeadingNumber(text, eForm::Integer);
    if (span.negative && minus == eMinusSign::NoNumber)
        return 0;
    uint64_t value = 0;
    for (size_t i = span.begin; i < span.end; ++i)
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[i] - '0'), largest);
    const uint32_t magnitude = static_cast<uint32_t>(value);
    return span.negative ? 0u - magnitude : magnitude;
}
