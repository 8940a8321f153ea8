#include "tests/usb/UsbPathSupport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <link.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace usbpath {
namespace {

using Clock = std::chrono::steady_clock;

// A sanitized build carries the AddressSanitizer runtime, which insists on being
// the first library loaded; a preloaded library must come after it.
std::string SanitizerRuntime()
{
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name != nullptr && std::strstr(name, "/libasan.so") != nullptr)
                *static_cast<std::string*>(data) = name;
            return 0;
        },
        &found);
    return found;
}

bool Starts(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The parent's environment without anything that picks or sets up a board,
// then the path and the settings the run asks for.
std::vector<std::string> ChildEnvironment(Path path, const Settings& settings, const std::string& tracePath,
                                          bool keepUsbChoiceUnset)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (Starts(entry, "KORVA_USB=") || Starts(entry, "KORVA_SIM_") || Starts(entry, "LD_PRELOAD="))
            continue;
        env.push_back(entry);
    }
    if (path == Path::Usb) {
        const std::string runtime = SanitizerRuntime();
        env.push_back("LD_PRELOAD=" + (runtime.empty() ? "" : runtime + ":") + KORVA_USB_STANDIN);
        if (!keepUsbChoiceUnset)
            env.push_back("KORVA_USB=usb");   // the test main would otherwise pick the simulated board
    } else {
        env.push_back("KORVA_USB=simulated");
    }
    env.push_back("KORVA_SIM_TRACE=" + tracePath);
    for (const auto& [name, value] : settings)
        env.push_back(name + "=" + value);
    return env;
}

struct Child {
    pid_t       pid = -1;
    std::string dir;
    std::string tracePath;
    std::string outputPath;
};

Child Spawn(const std::vector<std::string>& args, Path path, const Settings& settings, bool keepUsbChoiceUnset)
{
    Child child;
    char dirTemplate[] = "/tmp/korva-usbpath-XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr)
        return child;
    child.dir = dirTemplate;
    child.tracePath = child.dir + "/trace.txt";
    child.outputPath = child.dir + "/output.txt";

    const std::vector<std::string> env = ChildEnvironment(path, settings, child.tracePath, keepUsbChoiceUnset);
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    child.pid = fork();
    if (child.pid == 0) {
        const int out = open(child.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            close(out);
        }
        // The run's files (a log the program might write) stay in its own directory.
        if (chdir(child.dir.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return child;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for the child to end by itself; kills it when the time is up.
bool Reap(pid_t pid, int timeoutSeconds, int* exitCode)
{
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

ChildRun Collect(const Child& child, bool finished, int exitCode)
{
    ChildRun run;
    run.finished = finished;
    run.exitCode = exitCode;
    run.trace = ReadLines(child.tracePath);
    run.output = ReadAll(child.outputPath);
    // With whatever else the run left there, such as its log files.
    std::error_code ignored;
    std::filesystem::remove_all(child.dir, ignored);
    return run;
}

} // namespace

ChildRun RunScenario(const std::string& test, Path path, const Settings& settings, int timeoutSeconds)
{
    const std::vector<std::string> args = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                           "--gtest_filter=" + test};
    const Child child = Spawn(args, path, settings, false);
    if (child.pid < 0)
        return {};
    int exitCode = -1;
    const bool finished = Reap(child.pid, timeoutSeconds, &exitCode);
    return Collect(child, finished, exitCode);
}

ChildRun RunProgramStartUp(Path path, const Settings& settings)
{
    const Child child = Spawn({KORVA_PROGRAM}, path, settings, true);
    if (child.pid < 0)
        return {};
    // The program runs until closed; its start-up traffic has ended once the
    // trace stops growing. A slow machine gets a generous quiet spell.
    constexpr auto kQuiet = std::chrono::seconds(3);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    size_t lines = 0;
    auto lastChange = Clock::now();
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(child.pid, &status, WNOHANG) == child.pid)
            return Collect(child, true, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        const size_t now = ReadLines(child.tracePath).size();
        if (now != lines) {
            lines = now;
            lastChange = Clock::now();
        } else if (lines > 0 && Clock::now() - lastChange > kQuiet) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool quiet = Clock::now() < deadline;
    kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
    ChildRun run = Collect(child, quiet, quiet ? 0 : -1);
    return run;
}

std::vector<std::string> TransferLines(const std::vector<std::string>& trace)
{
    std::vector<std::string> transfers;
    for (const auto& line : trace) {
        if (line.size() <= 2 || (line[1] != '>' && line[1] != '<'))
            continue;
        const bool moreOfTheAnswer = line[1] == '<' && !transfers.empty()
            && transfers.back().compare(0, 2, line, 0, 2) == 0;
        if (moreOfTheAnswer)
            transfers.back() += line.substr(2);
        else
            transfers.push_back(line);
    }
    return transfers;
}

long CountedTransfers(const std::vector<std::string>& trace)
{
    long count = 0;
    for (const auto& line : trace)
        if (line.size() >= 2 && (line[1] == '>' || line[1] == '<'))
            ++count;
    return count;
}

std::vector<std::string> LinesWith(const std::vector<std::string>& trace, const std::string& part)
{
    std::vector<std::string> found;
    for (const auto& line : trace)
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

const char* PathName(Path path)
{
    return path == Path::Usb ? "usb" : "simulated";
}

StandinCounts ReadStandinCounts()
{
    using Millis = double (*)();
    using Count = long (*)();
    StandinCounts counts;
    if (auto latency = reinterpret_cast<Millis>(dlsym(RTLD_DEFAULT, "korva_usb_standin_latency_ms")))
        counts.latencyMs = latency();
    if (auto waits = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "korva_usb_standin_timer_waits")))
        counts.timerWaits = waits();
    if (auto writes = reinterpret_cast<Millis>(dlsym(RTLD_DEFAULT, "korva_usb_standin_write_wait_ms")))
        counts.writeWaitMs = writes();
    if (auto board = reinterpret_cast<Millis>(dlsym(RTLD_DEFAULT, "korva_usb_standin_board_ms")))
        counts.boardMs = board();
    return counts;
}

StandinCounts operator-(const StandinCounts& after, const StandinCounts& before)
{
    return {after.latencyMs - before.latencyMs, after.timerWaits - before.timerWaits,
            after.writeWaitMs - before.writeWaitMs, after.boardMs - before.boardMs};
}

} // namespace usbpath
