// Lists of lines (logged messages, trace lines) for a failure message.
#pragma once

#include <string>
#include <vector>

// Each line on a line of its own, indented. A line longer than `width` is cut
// there, so a long byte trace stays readable.
inline std::string Joined(const std::vector<std::string>& lines, size_t width = std::string::npos)
{
    std::string text;
    for (const std::string& line : lines) {
        text += "\n  " + line.substr(0, width);
        if (line.size() > width)
            text += " ...";
    }
    return text;
}
