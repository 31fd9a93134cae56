// For the Windows checks: starts a program with a command line that holds a lone surrogate,
// which no shell can pass on, waits for it and ends with its exit status.
//   with_lone_surrogate.exe PROGRAM [ARGUMENT...]
// Every "@LONE" in the words after this program's own name becomes the lone high surrogate
// U+D800; everything else is passed as written.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The command line after its first word, as the system's rules split it: a word in double
// quotes may hold spaces.
std::wstring after_first_word(const wchar_t* line)
{
    bool quoted = false;
    while (*line == L' ' || *line == L'\t')
        ++line;
    while (*line != L'\0' && (quoted || (*line != L' ' && *line != L'\t'))) {
        if (*line == L'"')
            quoted = !quoted;
        ++line;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

}  // namespace

int wmain(int argc, wchar_t**)
{
    if (argc < 2) {
        std::fputs("usage: with_lone_surrogate PROGRAM [ARGUMENT...]\n", stderr);
        return 125;
    }
    std::wstring line = after_first_word(GetCommandLineW());
    const std::wstring mark = L"@LONE";
    for (std::size_t at = line.find(mark); at != std::wstring::npos; at = line.find(mark, at))
        line.replace(at, mark.size(), 1, static_cast<wchar_t>(0xD800));
    STARTUPINFOW start;
    ZeroMemory(&start, sizeof start);
    start.cb = sizeof start;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &process)) {
        std::fprintf(stderr, "cannot start the program: error %lu\n", GetLastError());
        return 126;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 126;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
