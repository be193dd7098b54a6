// Starts the program of its command line with Ctrl-C ignored, as a program
// started in the background from a console is (the flag is inherited), and
// ends with the program's status. For tests/terminal/windows_console.sh.
#include <windows.h>

int wmain() {
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    // The command line less this program's own name.
    wchar_t *rest = ::GetCommandLineW();
    bool quoted = false;
    for (; *rest != L'\0' && (quoted || *rest != L' '); ++rest) {
        quoted = *rest == L'"' ? !quoted : quoted;
    }
    while (*rest == L' ') {
        ++rest;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, rest, nullptr, nullptr, TRUE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return 125;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 125;
    ::GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
