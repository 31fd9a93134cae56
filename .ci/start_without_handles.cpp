// For the Windows checks: starts a program without some of its standard handles, as a parent
// process can, waits for it and ends with its exit status.
//   start_without_handles.exe WHICH PROGRAM [ARGUMENT...]
// WHICH names the handles that the program gets none for: digits 0 (input), 1 (output) and
// 2 (error). The others are passed on. PROGRAM and its arguments are passed as written.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// The command line after its first n words, as the system's rules split it: a word in double
// quotes may hold spaces.
const wchar_t* after_words(const wchar_t* line, int n)
{
    for (int word = 0; word < n; ++word) {
        while (*line == L' ' || *line == L'\t')
            ++line;
        bool quoted = false;
        while (*line != L'\0' && (quoted || (*line != L' ' && *line != L'\t'))) {
            if (*line == L'"')
                quoted = !quoted;
            ++line;
        }
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

HANDLE passed_on(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fputs("usage: start_without_handles WHICH PROGRAM [ARGUMENT...]\n", stderr);
        return 125;
    }
    const wchar_t* which = argv[1];
    STARTUPINFOW start;
    std::memset(&start, 0, sizeof start);
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = std::wcschr(which, L'0') ? nullptr : passed_on(STD_INPUT_HANDLE);
    start.hStdOutput = std::wcschr(which, L'1') ? nullptr : passed_on(STD_OUTPUT_HANDLE);
    start.hStdError = std::wcschr(which, L'2') ? nullptr : passed_on(STD_ERROR_HANDLE);
    std::wstring line = after_words(GetCommandLineW(), 2);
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
