// The program that shares its console with the program of its command line,
// as a shell does: it runs the program, then tells whether the console's
// input mode, output mode and output code page are as before, and ends with
// the program's status. With --ignore-ctrl-c first, the program is started
// with Ctrl-C ignored (the flag is inherited), as from the background;
// otherwise Ctrl-C ends the program but not this one. For
// tests/terminal/windows_console.sh.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <windows.h>

namespace {

struct ConsoleModes {
    DWORD input = 0;
    DWORD output = 0;
    UINT code_page = 0;
};

ConsoleModes console_modes() {
    ConsoleModes modes;
    ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &modes.input);
    ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &modes.output);
    modes.code_page = ::GetConsoleOutputCP();
    return modes;
}

// The command line less its first `count` words.
wchar_t *after_words(wchar_t *line, int count) {
    for (int word = 0; word < count; ++word) {
        bool quoted = false;
        for (; *line != L'\0' && (quoted || *line != L' '); ++line) {
            quoted = *line == L'"' ? !quoted : quoted;
        }
        while (*line == L' ') {
            ++line;
        }
    }
    return line;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    const bool ignore =
        argc > 1 && std::wcscmp(argv[1], L"--ignore-ctrl-c") == 0;
    if (ignore) {
        ::SetConsoleCtrlHandler(nullptr, TRUE);
    } else {
        ::SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
    }
    wchar_t *command = after_words(::GetCommandLineW(), ignore ? 2 : 1);
    const ConsoleModes before = console_modes();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return 125;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 125;
    ::GetExitCodeProcess(process.hProcess, &status);
    const ConsoleModes after = console_modes();
    char line[200];
    if (after.input == before.input && after.output == before.output &&
        after.code_page == before.code_page) {
        std::snprintf(line, sizeof line, "console modes: as before\r\n");
    } else {
        std::snprintf(line, sizeof line,
                      "console modes changed: input %lx to %lx, output %lx "
                      "to %lx, code page %u to %u\r\n",
                      before.input, after.input, before.output, after.output,
                      before.code_page, after.code_page);
    }
    DWORD wrote = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line,
                static_cast<DWORD>(std::strlen(line)), &wrote, nullptr);
    return static_cast<int>(status);
}
