// The data lines of the program's log files, for tests that count readings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"

// Every line after the header.
inline size_t LogDataLines(const std::filesystem::path& log)
{
    const size_t lines = CrLfLines(ReadAll(log)).size();
    return lines == 0 ? 0 : lines - 1;
}

// The data lines that carry the same reading (every field but the time stamp,
// the last) as the line before them: a cycle logged twice.
inline std::vector<std::string> RepeatedReadings(const std::filesystem::path& log)
{
    const std::vector<std::string> lines = CrLfLines(ReadAll(log));
    const auto reading = [](const std::string& line) { return line.substr(0, line.rfind('\t')); };
    std::vector<std::string> repeated;
    for (size_t i = 2; i < lines.size(); ++i)
        if (reading(lines[i]) == reading(lines[i - 1]))
            repeated.push_back(lines[i]);
    return repeated;
}
