// A fresh temporary folder as the working directory of a benchmark that writes
// logs; the previous directory comes back and the folder goes at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class BenchWorkFolder {
public:
    BenchWorkFolder()
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "korva-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        m_previous = fs::current_path();
        fs::current_path(m_folder);
    }
    ~BenchWorkFolder()
    {
        if (m_folder.empty())
            return;
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_folder, ignored);
    }
    BenchWorkFolder(const BenchWorkFolder&) = delete;
    BenchWorkFolder& operator=(const BenchWorkFolder&) = delete;

    // False where no folder could be made; the working directory is unchanged then.
    bool Made() const { return !m_folder.empty(); }

private:
    std::filesystem::path m_folder, m_previous;
};
