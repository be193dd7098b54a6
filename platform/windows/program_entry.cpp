// Where a Windows program starts: the arguments taken wide from the command
// line (the C runtime's narrow ones are in the process's code page, which
// turns a Cyrillic name into question marks), made UTF-8 and handed to the
// program's own main(), which the build renames converter_program_main. The
// standard handles and every file the C runtime opens are binary: the bytes
// written are the bytes of the files and transcripts, CR LF only where the
// program writes it.

#include "platform/windows/console_text.hpp"
#include "platform/windows/wide_text.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>
#include <windows.h>

#include <shellapi.h>

int converter_program_main(int argc, char **argv);

int wmain(int, wchar_t **) {
    _fmode = _O_BINARY;
    for (const int fd : {0, 1, 2}) {
        ::_setmode(fd, _O_BINARY);
    }
    converter::use_console_text();
    int count = 0;
    wchar_t **wide_arguments =
        ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide_arguments != nullptr) {
        for (int i = 0; i < count; ++i) {
            arguments.push_back(converter::utf8(wide_arguments[i]));
        }
        ::LocalFree(wide_arguments);
    }
    std::vector<char *> pointers;
    for (std::string &argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return converter_program_main(static_cast<int>(arguments.size()),
                                  pointers.data());
}
