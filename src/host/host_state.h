// What start-up learns about the process and the system and keeps for the
// rest of the run-time, and the program's return code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kesto::host {

// Windows keeps the module file name in a 260-character buffer; we keep the
// whole path, and consumers that must mimic the limit cut it themselves.
inline constexpr size_t kModulePathLimit = 260;
inline constexpr int32_t kTimerPeriodNt = 60;
inline constexpr int32_t kTimerPeriod9x = 30;

struct HostState {
    // The version query as an NT-family system answers it (6.1 build 7601):
    // positive, so the system counts as NT.
    int32_t versionValue = 6 | (1 << 8) | (7601 << 16);
    int32_t platformId = 2;  // the NT platform
    int32_t buildNumber = 7601;
    bool ntFamily = true;
    const void* moduleHandle = nullptr;  // load address of the executable
    void* foregroundWindow = nullptr;    // restored at exit by the window system, when it has one
    int32_t fullScreenWidth = 0;
    int32_t fullScreenHeight = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t windowCentreX = 0;
    int32_t windowCentreY = 0;
    int32_t timerPeriodMs = kTimerPeriodNt;
    // Optional system entry points: disk free space is always there on
    // Linux; exclusive full-screen display modes are not.
    bool hasDiskFreeSpaceEx = true;
    bool hasDirectDraw = false;
    // The system's ANSI code page (code page 0 stands for it) and the user
    // default locale that texts are compared in, both from the locale.
    int32_t systemCodePage = 1252;
    std::string userLocale = "en_US";
    std::string programPath;
    std::string commandLine;
    int32_t returnCode = 0;
};

HostState& hostState();

// The running executable's full path (/proc/self/exe); empty if unknown.
std::string executablePath();
// Load address of the main executable.
const void* executableBase();
// The process arguments (/proc/self/cmdline).
std::vector<std::string> processArguments();
// One command-line text from arguments, as a Windows program receives it:
// separated by spaces; an argument that is empty or holds a blank, a control
// character or a quotation mark goes in quotation marks, its own quotation
// marks doubled (the program's parameter splitting undoes exactly that).
std::string joinCommandLine(const std::vector<std::string>& arguments);

}  // namespace kesto::host
