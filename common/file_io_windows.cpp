// The files of a run on Windows: names taken in UTF-8 and opened as wide paths, handles of the
// system under the C library's streams, the temporary removed on a console event.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0602  // for FileIdInfo, which older systems refuse at run time
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "file_io.h"
#include "file_io_system.h"

namespace {

const char* programName = "run";
bool closedAtStart[3] = {false, false, false};  // standard input, output, error

// The temporary of the run, while it exists: its wide path, kept apart from the OutputFile
// (which an unwinding run destroys before main removes the temporary), and a flag that says it
// is there. A console event is handled on a thread of its own, so both are changed and read
// only with the lock held.
CRITICAL_SECTION tempLock;
bool tempActive = false;
std::wstring tempWide;

struct TempLockHeld {
    TempLockHeld() { EnterCriticalSection(&tempLock); }
    ~TempLockHeld() { LeaveCriticalSection(&tempLock); }
    TempLockHeld(const TempLockHeld&) = delete;
    TempLockHeld& operator=(const TempLockHeld&) = delete;
};

// Ctrl+C, Ctrl+Break, a closed console window, a log-off or a shutdown: the temporary goes,
// with the lock kept so that no rename can follow, and the process ends at once with the
// status of an interrupted program, as a signal ends it on other systems.
BOOL WINAPI on_console_event(DWORD)
{
    EnterCriticalSection(&tempLock);
    if (tempActive)
        DeleteFileW(tempWide.c_str());
    tempActive = false;
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool to_wide(const std::string& text, std::wstring& wide)
{
    wide.clear();
    if (text.empty())
        return true;
    const int size = static_cast<int>(text.size());
    int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (count <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(count));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0], count) ==
           count;
}

std::string to_utf8(const wchar_t* wide, std::size_t length)
{
    std::string text;
    if (length == 0)
        return text;
    const int size = static_cast<int>(length);
    int count = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
    if (count <= 0)
        return text;
    text.resize(static_cast<std::size_t>(count));
    WideCharToMultiByte(CP_UTF8, 0, wide, size, &text[0], count, nullptr, nullptr);
    return text;
}

// Appends a code point (or a lone surrogate, as three bytes no valid UTF-8 holds) in UTF-8.
void append_utf8(std::uint32_t code, std::string& text)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// An argument in UTF-8. A lone surrogate is kept as the bytes of its value, not turned into
// U+FFFD, so that the argument can name no file (no wide path is made of such bytes) rather
// than another one.
std::string argument_utf8(const wchar_t* wide)
{
    std::string text;
    for (const wchar_t* at = wide; *at != L'\0'; ++at) {
        std::uint32_t code = static_cast<std::uint16_t>(*at);
        const std::uint32_t next = static_cast<std::uint16_t>(at[1]);
        if (code >= 0xD800 && code <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
            ++at;
        }
        append_utf8(code, text);
    }
    return text;
}

bool is_separator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// A file name as a wide path. A name whose full path comes near the usual length limit is
// made absolute and given the \\?\ prefix, which lifts the limit, with room left for the
// temporary's longer name.
bool wide_path(const std::string& name, std::wstring& path)
{
    if (!to_wide(name, path) || path.empty())
        return false;
    if (path.compare(0, 4, L"\\\\?\\") == 0)
        return true;
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return false;
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (size == 0 || size >= full.size())
        return false;
    full.resize(size);
    if (full.size() + 40 < MAX_PATH || full.compare(0, 4, L"\\\\.\\") == 0)
        return true;
    if (full.compare(0, 2, L"\\\\") == 0)
        path = L"\\\\?\\UNC\\" + full.substr(2);
    else
        path = L"\\\\?\\" + full;
    return true;
}

// Where the folder part of a path ends: after its last separator, or after a drive "C:".
std::size_t folder_end(const std::wstring& path)
{
    for (std::size_t i = path.size(); i > 0; --i)
        if (is_separator(path[i - 1]))
            return i;
    return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

std::wstring folder_of(const std::wstring& path)
{
    const std::size_t end = folder_end(path);
    return end == 0 ? L"." : path.substr(0, end);
}

HANDLE open_existing(const std::wstring& path, DWORD access, DWORD flags)
{
    return CreateFileW(path.c_str(), access, SHARE_ALL, nullptr, OPEN_EXISTING, flags, nullptr);
}

// What a handle leads to: a regular file, a folder, a device (a character device such as
// NUL or the console, or a pipe), or something else; and for a file or folder its identity
// (volume serial number and file index), size and attributes.
enum HandleKind { KIND_FILE, KIND_FOLDER, KIND_DEVICE, KIND_OTHER };

struct HandleFacts {
    HandleKind kind = KIND_OTHER;
    DWORD attributes = 0;
    std::uint64_t size = 0;
    std::uint64_t volume = 0;  // 0 when the system does not tell it
    std::uint64_t index = 0;
};

// The facts of a file handle by GetFileInformationByHandle, which needs the right to read
// attributes: a handle without it (a redirected standard output) is opened anew with it.
bool file_information(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    if (GetFileInformationByHandle(handle, &info))
        return true;
    HANDLE reopened = ReOpenFile(handle, FILE_READ_ATTRIBUTES, SHARE_ALL, 0);
    if (reopened == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = GetFileInformationByHandle(reopened, &info) != 0;
    CloseHandle(reopened);
    return ok;
}

HandleFacts facts_of(HANDLE handle)
{
    HandleFacts facts;
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        facts.kind = KIND_DEVICE;
        return facts;
    }
    if (type != FILE_TYPE_DISK)
        return facts;
    BY_HANDLE_FILE_INFORMATION info;
    if (file_information(handle, info)) {
        facts.attributes = info.dwFileAttributes;
        facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        facts.volume = info.dwVolumeSerialNumber;
        facts.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    } else {
        // A handle that can be neither asked nor opened anew (wine's standard handles on a
        // file) still tells its file index and size, though not always its volume.
        FILE_ID_INFO id;
        FILE_STANDARD_INFO standard;
        if (!GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) ||
            !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
            return facts;
        facts.attributes = standard.Directory ? FILE_ATTRIBUTE_DIRECTORY : 0;
        facts.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
        facts.volume = id.VolumeSerialNumber & 0xFFFFFFFFu;  // as the other call gives it
        std::memcpy(&facts.index, id.FileId.Identifier, sizeof facts.index);
    }
    facts.kind = (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? KIND_FOLDER : KIND_FILE;
    return facts;
}

// Whether the security of a file or folder grants this process the access asked for, as the
// system would check it when the file is opened. When the security cannot be read (a file
// system without it), the answer is yes, and the opening itself decides.
bool can_access(const std::wstring& path, DWORD access)
{
    static HANDLE token = nullptr;
    if (token == nullptr) {
        HANDLE process = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process))
            return true;
        if (!DuplicateToken(process, SecurityImpersonation, &token))
            token = nullptr;
        CloseHandle(process);
        if (token == nullptr)
            return true;
    }
    const SECURITY_INFORMATION parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    GetFileSecurityW(path.c_str(), parts, nullptr, 0, &needed);
    if (needed == 0)
        return true;
    std::vector<unsigned char> descriptor(needed);
    if (!GetFileSecurityW(path.c_str(), parts, descriptor.data(), needed, &needed))
        return true;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    MapGenericMask(&access, &mapping);
    PRIVILEGE_SET privileges;
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    if (!AccessCheck(descriptor.data(), token, access, &mapping, &privileges, &privilegesSize,
                     &granted, &allowed))
        return true;
    return allowed != FALSE;
}

// A folder in which the output can be replaced: it is a folder, the process may create a file
// in it, and an existing output may be deleted (by its own security or the folder's).
bool replaceable(const std::wstring& target, bool exists)
{
    const std::wstring folder = folder_of(target);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        !can_access(folder, FILE_ADD_FILE))
        return false;
    return !exists || can_access(target, DELETE) || can_access(folder, FILE_DELETE_CHILD);
}

// Random letters and digits for the temporary's name, from the system's random source, so
// that nobody can guess it in advance.
std::wstring random_part()
{
    static const wchar_t letters[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const unsigned LETTER_COUNT = sizeof letters / sizeof letters[0] - 1;  // 62
    std::wstring part;
    while (part.size() < 10) {
        unsigned char bytes[32];
        if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            std::uint64_t z = static_cast<std::uint64_t>(now.QuadPart) ^
                              (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32);
            for (unsigned char& byte : bytes) {
                z = (z ^ (z >> 31)) * 0x9E3779B97F4A7C15u + 0xBF58476D1CE4E5B9u;
                byte = static_cast<unsigned char>(z >> 56);
            }
        }
        // Bytes from 248 up are dropped, so that each letter is as likely as any other.
        for (unsigned char byte : bytes)
            if (byte < LETTER_COUNT * 4 && part.size() < 10)
                part += letters[byte % LETTER_COUNT];
    }
    return part;
}

// The temporary's name says what it is: the output's name (cut short so that the whole name
// fits in a folder entry, not inside a surrogate pair), the program and a random part.
std::wstring temp_name(const std::wstring& target)
{
    const std::size_t end = folder_end(target);
    const std::wstring base = target.substr(end);
    std::size_t keep = base.size() < 200 ? base.size() : 200;
    if (keep > 0 && keep < base.size() && base[keep] >= 0xDC00 && base[keep] <= 0xDFFF)
        --keep;
    std::wstring program;
    for (const char* at = programName; *at != '\0'; ++at)
        program += static_cast<wchar_t>(*at);
    return target.substr(0, end) + L"." + base.substr(0, keep) + L"." + program + L"-" +
           random_part() + L".tmp";
}

// A system handle as a C library stream; the handle is closed on failure.
bool attach_stream(HANDLE handle, OutputFile& out)
{
    out.fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (out.fd < 0) {
        CloseHandle(handle);
        return false;
    }
    out.stream = _fdopen(out.fd, "wb");
    if (out.stream == nullptr) {
        _close(out.fd);
        out.fd = -1;
        return false;
    }
    return true;
}

HANDLE handle_of(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A standard stream that leads nowhere: the C library marks a descriptor or handle that the
// process was started without by -1 or -2, and a handle may also be one that was closed.
bool stream_missing(std::FILE* stream)
{
    const int fd = _fileno(stream);
    if (fd < 0)
        return true;
    const intptr_t raw = _get_osfhandle(fd);
    if (raw == -1 || raw == -2 || raw == 0)
        return true;
    return GetFileType(reinterpret_cast<HANDLE>(raw)) == FILE_TYPE_UNKNOWN &&
           GetLastError() == ERROR_INVALID_HANDLE;
}

bool write_all(HANDLE handle, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const DWORD piece = size < 0x40000000 ? static_cast<DWORD>(size) : 0x40000000;
        DWORD written = 0;
        if (!WriteFile(handle, data, piece, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// When the rename cannot replace the output after all (another program holds it open without
// letting it be deleted), its bytes are copied into it in place.
bool copy_in_place(const std::wstring& from, const std::wstring& to)
{
    HANDLE in = open_existing(from, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    bool ok = out != INVALID_HANDLE_VALUE && SetEndOfFile(out);
    std::vector<unsigned char> chunk(1 << 16);
    while (ok) {
        DWORD got = 0;
        if (!ReadFile(in, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        ok = write_all(out, chunk.data(), got);
    }
    CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) {
        ok = FlushFileBuffers(out) && ok;
        ok = CloseHandle(out) && ok;
    }
    return ok;
}

// An output that does not exist yet: a new file, written through a temporary in its folder.
// A name that is there but leads nowhere (a link to a missing file) is refused.
OutputStatus prepare_new_output(const std::wstring& path, OutputFile& out)
{
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return OUTPUT_CANNOT_CREATE;
    out.kind = OUTPUT_REPLACE;
    out.target = to_utf8(path.data(), path.size());
    return replaceable(path, false) ? OUTPUT_OK : OUTPUT_CANNOT_CREATE;
}

// The start of an existing regular file, for the check of what kind of file it is; nothing
// when the process may not read it.
void read_start(const std::wstring& path, OutputFile& out)
{
    HANDLE handle = open_existing(path, GENERIC_READ, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    char bytes[2];
    DWORD got = 0;
    DWORD total = 0;
    while (total < sizeof bytes &&
           ReadFile(handle, bytes + total, sizeof bytes - total, &got, nullptr) != 0) {
        out.startRead = true;
        if (got == 0)
            break;
        total += got;
    }
    out.start.assign(bytes, total);
    CloseHandle(handle);
}

// An existing regular file: replaced when its folder allows it, else written in place when
// the file allows that. A file the process may not write (read-only, or by its security) is
// neither, unless force lets a replacement through, which keeps the attribute. A link is followed
// to the file it leads to, which is the one replaced.
OutputStatus prepare_existing_output(const std::wstring& path, HANDLE handle,
                                     const HandleFacts& facts, bool force, OutputFile& out)
{
    std::wstring target = path;
    DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    std::wstring final(size, L'\0');
    if (size > 0)
        size = GetFinalPathNameByHandleW(handle, &final[0], size, FILE_NAME_NORMALIZED);
    if (size > 0 && size < final.size()) {
        final.resize(size);
        target = final;
    } else {
        // Without the final path, only a name that is no link can be replaced by itself.
        const DWORD own = GetFileAttributesW(path.c_str());
        if (own == INVALID_FILE_ATTRIBUTES || (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return OUTPUT_CANNOT_CREATE;
    }
    out.target = to_utf8(target.data(), target.size());
    out.exists = true;
    out.regular = true;
    out.mode = static_cast<std::uint32_t>(facts.attributes);
    read_start(target, out);
    const bool readOnly = (facts.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    const bool writable = !readOnly && can_access(target, FILE_WRITE_DATA);
    if (!writable && !force)
        return OUTPUT_CANNOT_CREATE;
    if (replaceable(target, true)) {
        out.kind = OUTPUT_REPLACE;
        return OUTPUT_OK;
    }
    out.kind = OUTPUT_IN_PLACE;
    return writable ? OUTPUT_OK : OUTPUT_CANNOT_CREATE;
}

// The identity of a named regular file, or of standard output for "-".
bool identity_of(const std::string& name, HandleFacts& facts)
{
    if (name == "-") {
        facts = facts_of(handle_of(_fileno(stdout)));
        return true;
    }
    std::wstring path;
    if (!wide_path(name, path))
        return false;
    HANDLE handle = open_existing(path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    facts = facts_of(handle);
    CloseHandle(handle);
    return true;
}

// Two sets of facts of one file or folder. Where a handle does not tell its volume, the same
// index and size count as one file.
bool same_identity(const HandleFacts& a, const HandleFacts& b)
{
    const bool volumesKnown = a.volume != 0 && b.volume != 0;
    return a.kind == b.kind && (a.kind == KIND_FILE || a.kind == KIND_FOLDER) &&
           a.index == b.index && (volumesKnown ? a.volume == b.volume : a.size == b.size);
}

}  // namespace

char** utf8_arguments(int argc, wchar_t** argv)
{
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    texts.clear();
    for (int i = 0; i < argc; ++i)
        texts.push_back(argument_utf8(argv[i]));
    pointers.clear();
    for (std::string& text : texts)
        pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers.data();
}

void start_process(const char* program)
{
    programName = program;
    InitializeCriticalSection(&tempLock);
    // No message box for a drive without a medium: the opening just fails.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const DWORD STANDARD_HANDLES[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    std::FILE* const streams[] = {stdin, stdout, stderr};
    for (int fd = 0; fd <= 2; ++fd) {
        std::FILE* stream = streams[fd];
        if (stream_missing(stream)) {
            closedAtStart[fd] = true;
            HANDLE nul =
                CreateFileW(L"NUL", fd == 0 ? GENERIC_READ : GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            const int opened = nul == INVALID_HANDLE_VALUE
                                   ? -1
                                   : _open_osfhandle(reinterpret_cast<intptr_t>(nul),
                                                     fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (opened >= 0 && opened != fd) {
                _dup2(opened, fd);
                _close(opened);
            }
#ifndef _UCRT
            // msvcrt gives a stream without a handle the descriptor -2 and will not open it
            // anew; its FILE is an open structure, so the descriptor is set here.
            if (_fileno(stream) != fd && _get_osfhandle(fd) != -1)
                stream->_file = fd;
#endif
            SetStdHandle(STANDARD_HANDLES[fd], handle_of(fd));
        }
        // Every byte as it is: no carriage return added before a line feed, none dropped.
        _setmode(_fileno(stream), _O_BINARY);
    }
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void remove_temporary()
{
    TempLockHeld held;
    if (tempActive)
        DeleteFileW(tempWide.c_str());
    tempActive = false;
}

bool open_input(const std::string& name, InputFile& in)
{
    in = InputFile{};
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (name == "-") {
        if (closedAtStart[0])
            return false;  // standard input was closed: only the null device stands there
        in.stream = stdin;
        in.standard = true;
        handle = handle_of(_fileno(stdin));
    } else {
        std::wstring path;
        if (!wide_path(name, path))
            return false;
        handle = open_existing(path, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN);
        if (handle == INVALID_HANDLE_VALUE) {
            // A folder opens as on other systems, and its reading then fails.
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES ||
                (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                return false;
            handle = open_existing(path, GENERIC_READ, FILE_FLAG_BACKUP_SEMANTICS);
            if (handle == INVALID_HANDLE_VALUE)
                return false;
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(handle);
            return false;
        }
        in.stream = _fdopen(fd, "rb");
        if (in.stream == nullptr) {
            _close(fd);
            return false;
        }
    }
    const HandleFacts facts = facts_of(handle);
    if (facts.kind == KIND_FILE || facts.kind == KIND_FOLDER) {
        in.regular = facts.kind == KIND_FILE;
        in.folder = !in.regular;
        in.size = facts.size;
        in.device = facts.volume;
        in.inode = facts.index;
    }
    return true;
}

bool is_standard_output(const std::string& name)
{
    if (name == "-")
        return true;
    HandleFacts file;
    HandleFacts standard;
    return !closedAtStart[1] && identity_of(name, file) && identity_of("-", standard) &&
           same_identity(file, standard);
}

bool standard_output_closed_at_start()
{
    return closedAtStart[1];
}

OutputStatus prepare_output(const std::string& name, bool force, OutputFile& out)
{
    out = OutputFile{};
    if (is_standard_output(name)) {
        out.kind = OUTPUT_STANDARD;
        return closedAtStart[1] ? OUTPUT_CANNOT_CREATE : OUTPUT_OK;
    }
    std::wstring path;
    if (!wide_path(name, path))
        return OUTPUT_CANNOT_CREATE;
    HANDLE handle = open_existing(path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return prepare_new_output(path, out);
        // Some devices (the console) open only for reading or for writing.
        handle = open_existing(path, GENERIC_WRITE, 0);
        if (handle == INVALID_HANDLE_VALUE)
            return OUTPUT_CANNOT_CREATE;
    }
    const HandleFacts facts = facts_of(handle);
    OutputStatus status = OUTPUT_CANNOT_CREATE;
    switch (facts.kind) {
    case KIND_FILE:
        status = prepare_existing_output(path, handle, facts, force, out);
        break;
    case KIND_DEVICE: {
        // A device is written in place by its own name, and opened for writing only when the
        // run has succeeded; here it is only seen to open for writing at all.
        out.kind = OUTPUT_IN_PLACE;
        out.target = name;
        out.exists = true;
        HANDLE probe = open_existing(path, GENERIC_WRITE, 0);
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
            status = OUTPUT_OK;
        }
        break;
    }
    case KIND_FOLDER:
    case KIND_OTHER:
        break;
    }
    CloseHandle(handle);
    return status;
}

bool same_file(const InputFile& in, const std::string& outputName)
{
    if (!in.regular && !in.folder)
        return false;
    HandleFacts input;
    input.kind = in.regular ? KIND_FILE : KIND_FOLDER;
    input.size = in.size;
    input.volume = in.device;
    input.index = in.inode;
    HandleFacts output;
    return identity_of(outputName, output) && same_identity(input, output);
}

bool output_is_terminal(const OutputFile& out)
{
    const int fd = out.kind == OUTPUT_STANDARD ? _fileno(stdout) : out.fd;
    if (fd < 0)
        return false;
    // The null device is a character device too, but no console. A console handle that may
    // only be written tells no mode, but takes a write of nothing.
    HANDLE handle = handle_of(fd);
    DWORD mode = 0;
    DWORD written = 0;
    return GetFileType(handle) == FILE_TYPE_CHAR &&
           (GetConsoleMode(handle, &mode) != 0 ||
            WriteConsoleW(handle, L"", 0, &written, nullptr) != 0);
}

OutputStatus begin_output(OutputFile& out)
{
    if (out.kind == OUTPUT_STANDARD) {
        out.stream = stdout;
        return OUTPUT_OK;
    }
    std::wstring target;
    if (!to_wide(out.target, target))
        return OUTPUT_CANNOT_CREATE;
    if (out.kind == OUTPUT_IN_PLACE) {
        HANDLE handle =
            CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return OUTPUT_CANNOT_CREATE;
        if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
            CloseHandle(handle);
            return OUTPUT_CANNOT_CREATE;
        }
        return attach_stream(handle, out) ? OUTPUT_OK : OUTPUT_CANNOT_CREATE;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring path = temp_name(target);
        std::string name = to_utf8(path.data(), path.size());
        TempLockHeld held;
        // Deleting stays open to others, so that a console event can remove the temporary
        // while it is being written; nobody else may read or write it.
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            return OUTPUT_CANNOT_CREATE;
        }
        // Nothing that can fail once the file exists: the names are swapped into place.
        tempWide.swap(path);
        tempActive = true;
        out.tempPath.swap(name);
        if (!attach_stream(handle, out)) {
            DeleteFileW(tempWide.c_str());
            tempActive = false;
            out.tempPath.clear();
            return OUTPUT_CANNOT_CREATE;
        }
        return OUTPUT_OK;
    }
    return OUTPUT_CANNOT_CREATE;
}

bool settle_temporary(OutputFile& out)
{
    // On disk before the rename, so that a power loss cannot leave an empty output; the
    // attributes of the former file kept (hidden, system, not indexed, and read-only where
    // --force replaces a read-only file), the archive bit set as for any changed file.
    HANDLE handle = handle_of(out.fd);
    if (!FlushFileBuffers(handle))
        return false;
    const DWORD KEPT = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY;
    if (!out.exists || (out.mode & KEPT) == 0)
        return true;
    FILE_BASIC_INFO basic;
    std::memset(&basic, 0, sizeof basic);  // times of zero are left as they are
    basic.FileAttributes = (out.mode & KEPT) | FILE_ATTRIBUTE_ARCHIVE;
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

bool rename_temporary(OutputFile& out)
{
    std::wstring target;
    to_wide(out.target, target);
    // A read-only file (replaced under --force) lets no rename replace it: the attribute is
    // taken off for the rename, and put back should it fail.
    const bool readOnly = out.exists && (out.mode & FILE_ATTRIBUTE_READONLY) != 0;
    const DWORD writable = out.mode & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (readOnly)
        SetFileAttributesW(target.c_str(), writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL);
    DWORD error = 0;
    {
        TempLockHeld held;
        if (MoveFileExW(tempWide.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            tempActive = false;
            tempWide.clear();
            out.tempPath.clear();
            return true;
        }
        error = GetLastError();
    }
    // Only when another program holds the file open without letting it be deleted (which the
    // system tells as a sharing or lock violation, or as access denied to a file whose rights
    // were seen to allow the rename) are its bytes copied into it in place; any other failure
    // leaves the former file as it was.
    const bool heldOpen = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                          error == ERROR_ACCESS_DENIED;
    std::wstring temp;
    to_wide(out.tempPath, temp);
    const bool copied = heldOpen && out.exists && !readOnly && copy_in_place(temp, target);
    if (readOnly)
        SetFileAttributesW(target.c_str(), out.mode);
    if (copied)
        forget_temporary(out);
    return copied;
}

void forget_temporary(OutputFile& out)
{
    TempLockHeld held;
    if (tempActive)
        DeleteFileW(tempWide.c_str());
    tempActive = false;
    tempWide.clear();
    out.tempPath.clear();
}

bool write_to_handle(std::FILE* stream, const unsigned char* data, std::size_t size)
{
    return write_all(handle_of(_fileno(stream)), data, size);
}
