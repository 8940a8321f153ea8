/*
 * Builds the tab-separated rows of the main and compensated production logs, their header rows and
 * time stamps, and appends a row to a log file. Each row repeats a fixed block of columns once per
 * sensor slot, then adds the run-wide columns and ends with the stamp. The header functions write
 * the column names in the same order, each followed by a tab. LogClock keeps one shared pair of
 * clock functions, starting with the system's.
 */
#include "production/LogFile.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// One sensor's block of column names in the main log; the order must match the fourteen fields
// MainLogLine writes for each sensor.
constexpr const char* kMainLogSensorNames[] = {
    "0x0B", "0x0C", "0x0D", "0x0E", "0x0F", "TARG", "THRES",
    "TEMP", "FSENS", "FREF", "RCHEV", "RCHCNT", "SN", "SOCKET",
};
constexpr const char* kMainLogSettingNames[] = {"TGATE", "FCK", "PROC"};
// One sensor's block in the compensated log, in the order CompensatedLogLine writes its six
// fields.
constexpr const char* kCompensatedLogSensorNames[] = {
    "TEMP", "RADS", "RADS_AVG", "RADS_OFFSET", "HZ/RAD", "SN",
};
constexpr const char* kCompensatedLogAverageName = "S0_S1_AVG";

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr int kRegTarget    = 0x09;
constexpr int kRegThreshold = 0x0A;
constexpr int kRegConfigB   = 0x0B;
constexpr int kRegConfigC   = 0x0C;
constexpr int kRegConfigD   = 0x0D;
constexpr int kRegConfigE   = 0x0E;
constexpr int kRegConfigF   = 0x0F;

// A first vsnprintf measures the output, then room for the text and the terminating zero is made,
// filled and the zero trimmed off; empty output or a format error appends nothing.
__attribute__((format(printf, 2, 3)))
void AppendFormat(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up a va_list, so it works on a copy and `args` stays fresh for the real
    // write.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length > 0) {
        const size_t start = out.size();
        out.resize(start + static_cast<size_t>(length) + 1);
        std::vsnprintf(&out[start], static_cast<size_t>(length) + 1, format, args);
        out.resize(start + static_cast<size_t>(length));
    }
    va_end(args);
}

// Each name is followed by a tab, so a header built from these ends in a tab.
template <size_t N>
void AppendNames(std::string& out, const char* const (&names)[N])
{
    for (const char* name : names) {
        out += name;
        out += '\t';
    }
}

template <size_t N>
const char* NameAt(const char* const (&names)[N], int index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? names[index] : "???";
}

} // namespace

// Example: text "LOG", suffix "_A" and serial 1234 give the main name "LOG_A_1234"; the
// compensated name adds kCompensatedLogSuffix to it.
sLogFileNames MakeLogFileNames(const std::string& logFileText, const std::string& kindSuffix,
                               uint32_t serialNumber)
{
    sLogFileNames names;
    names.main = logFileText + kindSuffix + "_" + std::to_string(serialNumber);
    names.compensated = names.main + kCompensatedLogSuffix;
    return names;
}

// The time stamp column that ends each row has no name in the header.
std::string MainLogHeader()
{
    std::string header;
    for (int s = 0; s < kSensorCount; ++s)
        AppendNames(header, kMainLogSensorNames);
    AppendNames(header, kMainLogSettingNames);
    return header;
}

std::string CompensatedLogHeader()
{
    std::string header;
    for (int s = 0; s < kSensorCount; ++s)
        AppendNames(header, kCompensatedLogSensorNames);
    header += kCompensatedLogAverageName;
    header += '\t';
    return header;
}

std::string MainLogLine(const sSensor (&sensors)[kSensorCount],
                        const sRegImage (&images)[kSensorCount],
                        const sLogSettings& settings, const std::string& timeStamp)
{
    std::string line;
    for (int s = 0; s < kSensorCount; ++s) {
        const sSensor& sensor = sensors[s];
        const sRegImage& image = images[s];
        // The chip identity rides in the high byte of the 0x0F column.
        const int chipAndF = (sensor.chipId << 8) | image[kRegConfigF];
        // With chip 3 and 0x21 in register 0x0F, the fifth column reads 801 (0x321).
        AppendFormat(line, "%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t",
                     image[kRegConfigB], image[kRegConfigC], image[kRegConfigD],
                     image[kRegConfigE], chipAndF, image[kRegTarget], image[kRegThreshold],
                     sensor.tempRaw);
        // Frequencies are rounded to whole hertz and right-aligned in at least six characters.
        AppendFormat(line, "%6.0f\t%6.0f\t", sensor.fsens, sensor.fref);
        AppendFormat(line, "%d\t%d\t%u\t%d\t", sensor.rchev, sensor.rchcnt,
                     static_cast<unsigned>(sensor.serialNumber), sensor.socketNumber);
    }
    // The settings and the stamp come once, after every sensor block; the row has no line end,
    // which AppendLogLine adds.
    AppendFormat(line, "%d\t%s\t%d\t", settings.gateTimeMs, settings.systemClk.c_str(),
                 settings.procedure);
    line += timeStamp;
    return line;
}

std::string CompensatedLogLine(const sSensor (&sensors)[kSensorCount], double s0s1Avg,
                               const std::string& timeStamp)
{
    std::string line;
    for (const sSensor& sensor : sensors) {
        // RADS and RADS_AVG are written with the offset already taken off, and the offset goes in
        // its own column.
        AppendFormat(line, "%d\t%f\t%f\t%f\t%f\t%u\t", sensor.temp,
                     sensor.rads - sensor.radsOffset, sensor.radsAvg - sensor.radsOffset,
                     sensor.radsOffset, sensor.hzPerRad,
                     static_cast<unsigned>(sensor.serialNumber));
    }
    AppendFormat(line, "%f\t", s0s1Avg);
    line += timeStamp;
    return line;
}

std::string LogTimeStamp(std::time_t instant, const std::tm& local)
{
    // The seconds count is written as the 32-bit number the log has always
    // carried; it wraps after January 2038 exactly as such a number does.
    const auto seconds32 =
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<long long>(instant)));
    std::string stamp;
    AppendFormat(stamp, "%s %s %2d %02d:%02d:%02d %d%d", NameAt(kWeekdays, local.tm_wday),
                 NameAt(kMonths, local.tm_mon), local.tm_mday, local.tm_hour, local.tm_min,
                 local.tm_sec, local.tm_year + 1900, seconds32);
    return stamp;
}

std::time_t SystemNow()
{
    return std::time(nullptr);
}

std::tm LocalTimeOf(std::time_t instant)
{
    // Zero-filled first, so a failed localtime_r returns a zeroed tm rather than unset fields.
    std::tm local{};
    localtime_r(&instant, &local);
    return local;
}

std::tm UtcTimeOf(std::time_t instant)
{
    std::tm utc{};
    gmtime_r(&instant, &utc);
    return utc;
}

sLogClock& LogClock()
{
    // Built on the first call and returned by reference, so a change made through it is what every
    // later caller gets.
    static sLogClock clock{SystemNow, LocalTimeOf};
    return clock;
}

bool LogFileExists(const std::string& path)
{
    // Asked as such: a file that this user may append to but not read exists all the same.
    std::error_code error;
    // The error_code form turns a failed check into false instead of an exception.
    return std::filesystem::exists(path, error);
}

bool AppendLogLine(const std::string& path, const std::string& text)
{
    // Binary mode so the CR LF line end reaches the file unchanged.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file)
        return false;
    // Each write's result is not checked; the stream's error flag, read after both writes, covers
    // them.
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputs(kLogLineEnd, file);
    const bool written = !std::ferror(file);
    // fclose flushes the buffer, so its failure also counts as not written; the file is closed
    // even when a write failed.
    return std::fclose(file) == 0 && written;
}

// Only populated sensors count: differences 100 and 300 with a third sensor unpopulated give 200;
// with none populated the result is 0.
double MeanReferenceMinusSensor(const sSensor* sensors, int count)
{
    double sum = 0.0;
    int populated = 0;
    for (int k = 0; k < count; ++k) {
        if (!sensors[k].populated)
            continue;
        sum += sensors[k].fref - sensors[k].fsens;
        ++populated;
    }
    return populated ? sum / populated : 0.0;
}
