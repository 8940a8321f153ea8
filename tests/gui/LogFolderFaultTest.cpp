// A log folder that stops taking lines in the middle of a run.
#include "tests/support/GuiTest.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "frame/State.h"

namespace fs = std::filesystem;

namespace {

size_t CountCrLf(const std::string& text)
{
    size_t n = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++n;
    return n;
}

// Takes write access to a folder and its files away, and gives it back; the
// thread meanwhile works as an unprivileged file user, whom the modes bind.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& dir) : m_dir(dir)
    {
        for (const auto& entry : fs::directory_iterator(dir))
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                 | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        m_user = std::make_unique<UnprivilegedFileUser>();
    }
    ~ReadOnlyFolder()
    {
        m_user.reset();
        fs::permissions(m_dir, fs::perms::owner_all);
        for (const auto& entry : fs::directory_iterator(m_dir))
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write);
    }
    // Whether a new file really cannot be made here now.
    bool Holds() const { return UnprivilegedFileUser::BoundBy(m_dir); }
private:
    fs::path m_dir;
    std::unique_ptr<UnprivilegedFileUser> m_user;
};

class LogFolderFaultTest : public WorkingDirFrameTest {};

} // namespace

// The run goes on without the lines the folder refuses, the lines written
// before stay as they were, the status bar names both files once, and lines
// follow again when the folder takes them.
TEST_F(LogFolderFaultTest, FolderTurnsReadOnlyDuringARun)
{
    ASSERT_TRUE(frame->GetLogToFileCheck()->GetValue());
    Click(frame->GetStartReadingButton());
    for (int n = 0; n < 6; ++n)
        Tick();   // three logged ticks
    ASSERT_FALSE(g_logPath.empty());
    const fs::path mainLog = dir / g_logPath;
    const fs::path compLog = dir / g_compLogPath;
    const std::string mainBefore = ReadAll(mainLog);
    const std::string compBefore = ReadAll(compLog);
    ASSERT_EQ(CountCrLf(mainBefore), 4u);
    ASSERT_EQ(CountCrLf(compBefore), 4u);
    frame->SetStatusText(wxEmptyString, 0);

    {
        ReadOnlyFolder readOnly(dir);
        if (!readOnly.Holds())
            GTEST_SKIP() << "this process writes through read-only modes and cannot drop that right";
        Tick();
        EXPECT_EQ(StatusText(), "Cannot write log files " + g_logPath + ", " + g_compLogPath);
        frame->SetStatusText(wxEmptyString, 0);
        Tick();
        EXPECT_EQ(StatusText(), "") << "said once per file and run";
        EXPECT_TRUE(frame->Timer()->IsRunning());
        EXPECT_EQ(frame->GetStartReadingButton()->GetLabel(), "READING...");
    }
    EXPECT_EQ(ReadAll(mainLog), mainBefore);
    EXPECT_EQ(ReadAll(compLog), compBefore);

    Tick();
    const std::string mainAfter = ReadAll(mainLog);
    const std::string compAfter = ReadAll(compLog);
    EXPECT_EQ(mainAfter.substr(0, mainBefore.size()), mainBefore);
    EXPECT_EQ(compAfter.substr(0, compBefore.size()), compBefore);
    EXPECT_EQ(CountCrLf(mainAfter), 5u);
    EXPECT_EQ(CountCrLf(compAfter), 5u);
}
