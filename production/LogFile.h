// The production logs: file names, header and data lines, the time stamp and
// the line-by-line append. The frame gathers the values; everything here works
// on plain arguments so it can be checked without a display.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "common/SensorRecord.h"

constexpr const char* kLogLineEnd           = "\r\n";
constexpr const char* kCompensatedLogSuffix = "_COMPENSATED";
constexpr int kMainLogNamedColumns        = 31;
constexpr int kCompensatedLogNamedColumns = 13;

struct sLogFileNames {
    std::string main;
    std::string compensated;
};

// "KRV" + "_21A" + serial 1200 gives KRV_21A_1200 and KRV_21A_1200_COMPENSATED,
// relative to the working directory.
sLogFileNames MakeLogFileNames(const std::string& logFileText, const std::string& kindSuffix,
                               uint32_t serialNumber);

// Header lines without their line end; every name is followed by a tab.
std::string MainLogHeader();
std::string CompensatedLogHeader();

// Dashboard settings recorded once per main-log line.
struct sLogSettings {
    int         gateTimeMs;
    std::string systemClk;   // as typed
    int         procedure;
};

// Data lines without their line end: tab-terminated fields, then the time stamp.
// Sensor 1's record is written as it stands, populated or not.
std::string MainLogLine(const sSensor (&sensors)[kSensorCount],
                        const sRegImage (&images)[kSensorCount],
                        const sLogSettings& settings, const std::string& timeStamp);
std::string CompensatedLogLine(const sSensor (&sensors)[kSensorCount], double s0s1Avg,
                               const std::string& timeStamp);

// "Wed Sep 30 12:00:00 2020" from `local`, then `instant` as a signed 32-bit
// count of seconds since 1970, with nothing in between.
std::string LogTimeStamp(std::time_t instant, const std::tm& local);

// Where the log takes its instant and its time zone from; tests replace it.
struct sLogClock {
    std::time_t (*now)();
    std::tm (*toLocal)(std::time_t);
};
sLogClock& LogClock();
std::time_t SystemNow();
std::tm LocalTimeOf(std::time_t instant);
std::tm UtcTimeOf(std::time_t instant);

// Whether anything exists at `path`, readable or not.
bool LogFileExists(const std::string& path);

// Opens `path` for appending (creating it), writes `text` and the line end,
// closes it. False when the file could not be opened or written.
bool AppendLogLine(const std::string& path, const std::string& text);

// Mean of fref - fsens over the populated records; 0.0 when none is populated.
double MeanReferenceMinusSensor(const sSensor* sensors, int count);
