// The program's toolkit settings give way to the user's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "frame/App.h"

namespace {

// A case gives the user's GDK_GL, if any, and the value expected after the defaults are set.
struct GdkGlCase {
    const char*                name;
    std::optional<std::string> userValue;   // none: the user set nothing
    std::string                expected;
};

TEST(ToolkitDefaultsTest, GlProbeIsSkippedUnlessTheUserSaysOtherwise)
{
    // GDK_GL is set to "disable" only when it is unset. Any value the user set, even an empty one,
    // stays as it is.
    const GdkGlCase cases[] = {
        {"unset", std::nullopt, "disable"},
        {"user asks for GL always", std::string("always"), "always"},
        {"user clears it", std::string(""), ""},
    };
    const char* saved = std::getenv("GDK_GL");
    // Copied into a string, because the pointer from getenv may not survive the later setenv and
    // unsetenv calls.
    const std::optional<std::string> original = saved ? std::optional<std::string>(saved) : std::nullopt;
    for (const GdkGlCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.userValue)
            setenv("GDK_GL", c.userValue->c_str(), 1);
        else
            unsetenv("GDK_GL");
        SetToolkitDefaults();
        const char* value = std::getenv("GDK_GL");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value, c.expected);
    }
    // Puts back the variable as the process had it before the test.
    if (original)
        setenv("GDK_GL", original->c_str(), 1);
    else
        unsetenv("GDK_GL");
}

} // namespace
