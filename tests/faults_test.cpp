// The built programs under faults: closed standard descriptors, hard-linked and FIFO outputs, a
// reader that goes away, limits on memory and stack, signals, planted and observed temporaries,
// outputs that no rename can replace, read-only outputs, renames made to fail, attributes and
// access lists, paths near the longest, standard output by another name, answers that cannot
// be written, and inputs far longer than they need be. Each row runs in a fresh folder and is
// checked byte for byte: standard output, standard error, how the run ended, and every entry
// left in the folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bytes.h"
#include "expected_messages.h"
#include "file_io.h"
#include "folder.h"
#include "macro_files.h"
#include "program_test.h"
#include "run.h"

namespace fs = std::filesystem;

namespace {

constexpr int NOBODY = 65534;  // the user (and group) another user's runs are made as
const bool AS_ROOT = geteuid() == 0;

// A former system macro file, which kastrel replaces, and a former text, which mirvane does.
const std::string OLD = "SM former output\n";
const std::string OLD_TEXT = "former output\n";
const std::string UNTYPEABLE_SOURCE = "{Fn+F1}=a\x01"
                                      "b";
const std::string UNTYPEABLE_FILE = expected_file({{1, "", "61 1E 62 30"}});
const std::string UNTYPEABLE_REPORT = "skipped : \x01\n";
const std::string BAD_SOURCE = "abc";  // a typed character before any header
const std::string NOT_MAC = "XY";      // no signature

enum Program { KASTREL, MIRVANE };

// What a row needs beyond an ordinary user's rights and build.
enum Need {
    NOTHING,
    ROOT,                // to give files to another user and run as that user
    MOUNT,               // root, and a mount namespace of its own for bind mounts
    FILE_FLAGS,          // root, and a file system that keeps immutable and append-only flags
    NO_SANITIZER,        // a memory limit, which a sanitizer's reservations defeat
    FAILING_CALLS,       // system calls made to fail under a tracer
    ATTRIBUTES,          // a file system that keeps user attributes and access lists
    ATTRIBUTES_AS_ROOT,  // and root, to give a file to another user
};

// An entry's state after the run; a negative value is not checked.
struct EntryState {
    std::string name;
    int mode;       // the whole st_mode: type and permission bits
    int links;      // the number of names of the file
    int owner;      // the user id, and the group id of the same number
    int sameInode;  // 1: still the file that was there before the run; 0: another file
};

struct FaultCase {
    const char* name;  // the fault the row shows, as the name of its test
    Need need = NOTHING;
    Program program = KASTREL;
    Files before;                                          // written into the folder first
    void (*arrange)(const std::string& folder) = nullptr;  // links, FIFOs, modes, owners
    const char* mount = nullptr;  // commands of a mount namespace of the run's own
    std::vector<std::string> args;
    RunOptions options;
    std::string out;
    std::string err;
    int status = 0;  // -1 when a signal ends the run
    int signal = 0;
    Files after;  // every entry in the folder afterwards
    std::vector<EntryState> states;
    const char* temporaryOf = nullptr;  // with signalOnNewFile: the output of the temporary
    long peakKb = 0;  // the most memory the run may hold beyond the program's own; 0: not measured
    void (*large)(FaultCase& row) = nullptr;  // adds the large inputs when the row runs
    // A run through /bin/sh -c script, with the program's path as $0 and the folder's as $1,
    // in place of the program with args.
    const char* script = nullptr;
    // Extended attributes whose values must be the same after the run as before it.
    std::vector<std::string> keptAttributes;
    // Looks at what the folder check cannot see (deep folders), and clears it away.
    void (*inspect)(const std::string& folder) = nullptr;
    // The run must leave exactly what the same run leaves without the row's limits: both
    // streams, the status and the folder are taken from that run.
    bool asWithoutLimits = false;
};

// ---- Large inputs, made only when their row runs.

// Ten macros as long as a source can make them: 55-byte titles and 510-byte bodies.
std::string largest_source()
{
    std::string source;
    for (int k = 1; k <= 10; ++k)
        source += "{Fn+F" + std::to_string(k) + "}=\"" +
                  std::string(55, static_cast<char>('@' + k)) + "\",\r\n" +
                  std::string(255, static_cast<char>('a' + k)) + "\r\n";
    return source;
}

std::string largest_source_file()
{
    std::vector<FileSlot> slots;
    for (int k = 1; k <= 10; ++k) {
        const char letter = static_cast<char>('a' + k);
        const char scan[] = {0,    0x30, 0x2E, 0x20, 0x12, 0x21,
                             0x22, 0x23, 0x17, 0x24, 0x25};  // b..k
        slots.push_back({static_cast<std::size_t>(k), std::string(55, static_cast<char>('@' + k)),
                         repeat(std::string{letter, scan[k]}, 255)});
    }
    return macro_file(slots);
}

// Ten macros as long as a directory entry can make them: 255-byte titles and bodies of 32767
// keystroke pairs, each of which is a key of the longest name. The text is over 4 MB.
const std::string LONG_NAME_PAIR = hex_bytes("00 AF");
const std::string LONG_NAME = "{Alt+Quicken}";

std::string largest_file()
{
    std::vector<FileSlot> slots;
    for (std::size_t k = 1; k <= 10; ++k)
        slots.push_back({k, std::string(255, 'T'), repeat(LONG_NAME_PAIR, 32767)});
    return macro_file(slots);
}

std::string largest_text()
{
    std::string text;
    for (int k = 1; k <= 10; ++k)
        text += "{Fn+F" + std::to_string(k) + "}=\"" + std::string(255, 'T') + "\",\n" +
                repeat(LONG_NAME, 32767) + "\r\n\r\n";
    return text;
}

void with_largest_source(FaultCase& row)
{
    row.before["big.txt"] = row.after["big.txt"] = largest_source();
    row.after["big.MAC"] = largest_source_file();
}

void with_largest_file(FaultCase& row)
{
    row.before["huge.MAC"] = row.after["huge.MAC"] = largest_file();
}

void with_largest_source_on_stdin(FaultCase& row)
{
    row.options.stdinBytes = largest_source();
}

void with_largest_file_on_stdin(FaultCase& row)
{
    row.options.stdinBytes = largest_file();
}

void with_largest_file_and_text(FaultCase& row)
{
    with_largest_file(row);
    row.after["huge.TXT"] = largest_text();
}

// 32 MiB of letters in one body: reading it and filtering it take twice that.
void with_32_mib_source(FaultCase& row)
{
    row.before["big.txt"] = row.after["big.txt"] = "{Fn+F1}=" + std::string(32 << 20, 'a');
}

// One body of 8 MiB of letters: 16 MiB of keystroke pairs, were they all kept.
void with_8_mib_body(FaultCase& row)
{
    const std::string source = "{Fn+F1}=" + std::string(8 << 20, 'a');
    row.before["src.txt"] = row.after["src.txt"] = source;
    row.peakKb = static_cast<long>(2 * source.size() / 1024 + 4096);
}

// 2 MiB of untypeable bytes, each a report: 24 MiB of reports in all.
void with_2_mib_of_reports(FaultCase& row)
{
    const std::size_t count = 2 << 20;
    const std::string source = "{Fn+F1}=" + std::string(count, '\x01') + "a";
    row.before["src.txt"] = row.after["src.txt"] = source;
    row.after["src.MAC"] = expected_file({{1, "", "61 1E"}});
    row.out = repeat(UNTYPEABLE_REPORT, count);
    row.peakKb = static_cast<long>(2 * source.size() / 1024 + 4096);
}

// The longest text that is still kept whole before it is written (1 MiB), from a file padded to
// the most that is ever read, on standard input: the most memory any file can take.
void with_longest_kept_text(FaultCase& row)
{
    const std::size_t pairs[] = {32767, 32767, 15122};
    std::vector<FileSlot> slots;
    std::string text;
    for (std::size_t k = 1; k <= 3; ++k) {
        slots.push_back({k, "", repeat(LONG_NAME_PAIR, pairs[k - 1])});
        text += "{Fn+F" + std::to_string(k) + "}=\"\",\n" + repeat(LONG_NAME, pairs[k - 1]) +
                "\r\n\r\n";
    }
    if (text.size() > (1u << 20) || text.size() + LONG_NAME.size() <= (1u << 20))
        throw std::logic_error("the text is not the longest that is kept");
    std::string file = macro_file(slots);
    file.resize(700000, '\0');
    row.options.stdinBytes = file;
    row.after["out.TXT"] = text;
}

// 1 Mi short lines, each an untypeable byte and a line feed, for --locate: a report on each.
void with_1_mi_located_reports(FaultCase& row)
{
    const std::size_t lines = 1 << 20;
    const std::string source = "{Fn+F1}=" + repeat("\x01\n", lines);
    row.before["src.txt"] = row.after["src.txt"] = source;
    row.after["src.MAC"] = expected_file({});
    row.out = "src.txt:1:9: warning: " + UNTYPEABLE_REPORT;
    for (std::size_t line = 2; line <= lines; ++line)
        row.out += "src.txt:" + std::to_string(line) + ":1: warning: " + UNTYPEABLE_REPORT;
    row.peakKb = static_cast<long>(2 * source.size() / 1024 + 4096);
}

// 1 Mi two-byte UTF-8 characters, each one byte in code page 437: one body far too long.
void with_1_mi_converted_characters(FaultCase& row)
{
    const std::string source = "{Fn+F1}=" + repeat("\xC3\xA9", 1 << 20);
    row.before["src.txt"] = row.after["src.txt"] = source;
    row.peakKb = static_cast<long>(2 * source.size() / 1024 + 4096);
}

// A valid file followed by zeros up to 100 MB, on standard input.
void with_100_mb_of_padding(FaultCase& row)
{
    std::string padded = TWO_MACRO_FILE;
    padded.resize(100000000, '\0');
    row.options.stdinBytes = padded;
}

// ---- Arrangements.

void chmod_entry(const std::string& path, int mode)
{
    if (chmod(path.c_str(), static_cast<mode_t>(mode)) != 0)
        throw std::runtime_error("chmod failed: " + path);
}

void chown_entry(const std::string& path, int owner)
{
    if (lchown(path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(owner)) != 0)
        throw std::runtime_error("chown failed: " + path);
}

void make_fifo(const std::string& path, int mode)
{
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed: " + path);
    chmod_entry(path, mode);
}

// Everything in the folder readable by everyone, the folder open to everyone as well.
void open_to_everyone(const std::string& folder, int folderMode)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            chmod_entry(entry.path().string(), 0644);
    chmod_entry(folder, folderMode);
}

void link_other(const std::string& folder)
{
    fs::create_hard_link(folder + "/out.MAC", folder + "/other.MAC");
}

void fifo_out_mac(const std::string& folder)
{
    make_fifo(folder + "/out.MAC", 0644);
}

void fifo_out_txt(const std::string& folder)
{
    make_fifo(folder + "/out.TXT", 0644);
}

// A FIFO that another user may read but not write.
void read_only_fifo(const std::string& folder)
{
    open_to_everyone(folder, 0777);
    make_fifo(folder + "/out.MAC", 0444);
}

void private_output(const std::string& folder)
{
    chmod_entry(folder + "/out.MAC", 0600);
}

// A write-only output of the user who runs the program.
void write_only_output(const std::string& folder)
{
    if (AS_ROOT) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            chown_entry(entry.path().string(), NOBODY);
        chown_entry(folder, NOBODY);
    }
    chmod_entry(folder + "/out.MAC", 0222);
}

// A folder like /tmp, and in it an output of root's that everyone may write.
void sticky_folder_shared_output(const std::string& folder)
{
    open_to_everyone(folder, 01777);
    chmod_entry(folder + "/out.MAC", 0666);
}

// The same folder, and an output of root's that only root may write.
void sticky_folder_private_output(const std::string& folder)
{
    open_to_everyone(folder, 01777);
}

void output_of_nobody(const std::string& folder)
{
    chown_entry(folder + "/out.MAC", NOBODY);
    chmod_entry(folder + "/out.MAC", 0640);
}

// Sets or clears the immutable and append-only flags of a regular file; false when the file
// system or the process cannot.
bool set_file_flags(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    int current = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &current) == 0;
    if (done) {
        current = (current & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | flags;
        done = ioctl(fd, FS_IOC_SETFLAGS, &current) == 0;
    }
    if (fd >= 0)
        close(fd);
    return done;
}

void immutable_output(const std::string& folder)
{
    if (!set_file_flags(folder + "/out.MAC", FS_IMMUTABLE_FL))
        throw std::runtime_error("cannot make out.MAC immutable");
}

void append_only_output(const std::string& folder)
{
    if (!set_file_flags(folder + "/out.MAC", FS_APPEND_FL))
        throw std::runtime_error("cannot make out.MAC append-only");
}

// Takes the flags off every regular file of the folder, so that it can be removed.
struct FlagsTakenOff {
    std::string folder;
    ~FlagsTakenOff()
    {
        if (folder.empty())
            return;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && !entry.is_symlink())
                set_file_flags(entry.path().string(), 0);
    }
};

// A symbolic link named as a temporary would be, that leads to another file.
void planted_link(const std::string& folder)
{
    fs::create_symlink("victim", folder + "/.out.MAC.kastrel-aaaaaaaaaa.tmp");
}

// A link to standard output, as a user makes one to see a file on the screen.
void link_to_stdout(const std::string& folder)
{
    fs::create_symlink("/dev/stdout", folder + "/so.MAC");
}

// Gives the folder and everything in it to the user the run is made as, when that is another.
void give_to_runner(const std::string& folder)
{
    if (!AS_ROOT)
        return;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        chown_entry(entry.path().string(), NOBODY);
    chown_entry(folder, NOBODY);
}

// A read-only output (out.MAC or out.TXT) of the user who runs the program, in a folder of
// that user's.
void read_only_output(const std::string& folder)
{
    give_to_runner(folder);
    for (const char* name : {"/out.MAC", "/out.TXT"})
        if (file_exists(folder + name))
            chmod_entry(folder + name, 0444);
}

// Root's read-only output in a folder of the user who runs the program.
void roots_read_only_output(const std::string& folder)
{
    give_to_runner(folder);
    chown_entry(folder + "/out.MAC", 0);
    chmod_entry(folder + "/out.MAC", 0444);
}

void set_attribute(const std::string& path, const std::string& name, const std::string& value)
{
    if (setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0)
        throw std::runtime_error("setxattr failed: " + name);
}

// The value of an extended attribute, or "<none>".
std::string attribute_of(const std::string& path, const std::string& name)
{
    char value[512];
    const ssize_t size = getxattr(path.c_str(), name.c_str(), value, sizeof value);
    return size < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(size));
}

void append_little_endian(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An access list in the system's form (a version, then entries of tag, permissions and id)
// that lets the user nobody read and write: owner rw, nobody rw, group r, mask rw, others r.
std::string access_list_for_nobody()
{
    const std::uint32_t ANY = 0xFFFFFFFF;
    const std::uint32_t entries[][3] = {
        {0x01, 6, ANY}, {0x02, 6, NOBODY}, {0x04, 4, ANY}, {0x10, 6, ANY}, {0x20, 4, ANY}};
    std::string bytes;
    append_little_endian(bytes, 2, 4);
    for (const auto& entry : entries) {
        append_little_endian(bytes, entry[0], 2);
        append_little_endian(bytes, entry[1], 2);
        append_little_endian(bytes, entry[2], 4);
    }
    return bytes;
}

const char* const ACCESS_LIST = "system.posix_acl_access";

// An output with a user attribute and an access list beyond its mode bits (which make them
// 0664, the mask standing as the group's bits).
void output_with_attributes(const std::string& folder)
{
    const std::string path = folder + "/out.MAC";
    set_attribute(path, "user.origin", std::string("kept\0\x01", 6));
    set_attribute(path, ACCESS_LIST, access_list_for_nobody());
}

// Root's output with the attributes and an access list that lets nobody write it, in a folder
// of nobody's.
void roots_output_nobody_may_write(const std::string& folder)
{
    give_to_runner(folder);
    chown_entry(folder + "/out.MAC", 0);
    output_with_attributes(folder);
}

// Folders nested so deep that the output's path (relative to the run's folder) is a little
// shorter than the longest path a system call takes, and a temporary's full path beside it a
// little longer.
std::string deep_output()
{
    const std::size_t folderLength = PATH_MAX - 1 - 10 - std::string("out.MAC").size();
    std::string path;
    while (path.size() < folderLength) {
        const std::size_t part = std::min<std::size_t>(200, folderLength - path.size() - 1);
        path += std::string(part, 'd') + "/";
    }
    return path + "out.MAC";
}

void make_deep_folder(const std::string& folder)
{
    const std::string output = deep_output();
    if (run_program("/bin/mkdir", {"-p", output.substr(0, output.rfind('/'))}, folder).status != 0)
        throw std::runtime_error("mkdir -p failed");
}

// The deep output holds the compiled file; then the deep folders go.
void inspect_deep_folder(const std::string& folder)
{
    const RunResult shown = run_program("/bin/cat", {deep_output()}, folder);
    EXPECT_EQ(describe_difference(UNTYPEABLE_FILE, shown.out), "") << "the deep output";
    run_program("/bin/rm", {"-rf", deep_output().substr(0, 200)}, folder);
}

// The system calls that rename a file.
std::vector<long> rename_calls()
{
    std::vector<long> calls;
#ifdef SYS_rename
    calls.push_back(SYS_rename);
#endif
#ifdef SYS_renameat
    calls.push_back(SYS_renameat);
#endif
#ifdef SYS_renameat2
    calls.push_back(SYS_renameat2);
#endif
    return calls;
}

// ---- The table.

RunOptions limited_to(int timeLimitMs)
{
    RunOptions options;
    options.timeLimitMs = timeLimitMs;
    return options;
}

// A run as another user, in a folder that its arrangement lets that user into.
RunOptions as_nobody()
{
    RunOptions options;
    options.runAsUser = NOBODY;
    return options;
}

std::vector<FaultCase> fault_cases()
{
    std::vector<FaultCase> cases;
    auto add = [&cases](const char* name, Program program) -> FaultCase& {
        cases.emplace_back();
        cases.back().name = name;
        cases.back().program = program;
        return cases.back();
    };
    const Files untypeable = {{"src.txt", UNTYPEABLE_SOURCE}};
    const Files untypeableDone = {{"src.txt", UNTYPEABLE_SOURCE}, {"out.MAC", UNTYPEABLE_FILE}};
    const Files two = {{"two.MAC", TWO_MACRO_FILE}};

    // Closed standard descriptors: no file the run opens may take their place.
    {
        FaultCase& c = add("ReportsStayOutOfAnOutputOpenedWithoutStdinAndStdout", KASTREL);
        c.before = untypeable;
        c.args = {"src.txt", "out.MAC"};
        c.options.closeStdin = c.options.closeStdout = true;
        c.after = untypeableDone;
    }
    {
        FaultCase& c = add("ReportsAndFileGoNowhereWithAllThreeClosed", KASTREL);
        c.before = untypeable;
        c.args = {"src.txt", "out.MAC"};
        c.options.closeStdin = c.options.closeStdout = c.options.closeStderr = true;
        c.after = untypeableDone;
    }
    {
        // "-" for a standard stream that was closed: the null device in its place is no
        // output, and nothing is compiled for it.
        FaultCase& c = add("SourceIsNotCompiledForAClosedStdout", KASTREL);
        c.before = untypeable;
        c.args = {"src.txt", "-"};
        c.options.closeStdout = true;
        c.err = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = untypeable;
    }
    {
        // Another name of the closed standard output is refused as "-" is; the null device
        // that stands in its place is still the null device by its own name.
        FaultCase& c = add("LinkToAClosedStdoutIsNoOutput", KASTREL);
        c.before = untypeable;
        c.args = {"src.txt", "/dev/./stdout"};
        c.options.closeStdout = true;
        c.err = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = untypeable;
    }
    {
        FaultCase& c = add("DescriptorOfAClosedStdoutIsNoOutput", MIRVANE);
        c.before = two;
        c.args = {"two.MAC", "/proc/self/fd/1"};
        c.options.closeStdout = true;
        c.err = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = two;
    }
    {
        FaultCase& c = add("DevStdoutOfAClosedStdoutIsNoOutput", MIRVANE);
        c.before = two;
        c.args = {"two.MAC", "/dev/fd/1"};
        c.options.closeStdout = true;
        c.err = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = two;
    }
    {
        FaultCase& c = add("NullDeviceIsWrittenWithAClosedStdout", KASTREL);
        c.before = untypeable;
        c.args = {"src.txt", "/dev/./null"};
        c.options.closeStdout = true;
        c.after = untypeable;
    }
    {
        FaultCase& c = add("InputIsNotRenderedForAClosedStdout", MIRVANE);
        c.before = two;
        c.args = {"two.MAC", "-"};
        c.options.closeStdout = c.options.closeStderr = true;
        c.status = 1;
        c.after = two;
    }
    {
        FaultCase& c = add("ClosedStdinIsNoInput", MIRVANE);
        c.args = {"-", "out.TXT"};
        c.options.closeStdin = true;
        c.out = TEXT_NOT_FOUND;
        c.status = 1;
    }

    // Hard-linked outputs are replaced by rename like any other.
    {
        FaultCase& c = add("HardLinkedOutputUnderAFileSizeLimitKeepsBothNames", KASTREL);
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}};
        c.arrange = link_other;
        c.args = {"a.txt", "out.MAC"};
        c.options.fileSizeLimit = 40;  // the file is 57 bytes
        c.out = TEXT_CANNOT_WRITE;
        c.status = 1;
        c.after = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}, {"other.MAC", OLD}};
        c.states = {{"out.MAC", S_IFREG | 0644, 2, -1, 1}};
    }
    {
        FaultCase& c = add("FileSizeLimitOfAShellIsAFailedWriteNotAnEnd", KASTREL);
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}};
        c.arrange = link_other;
        c.args = {"a.txt", "out.MAC"};
        c.options.fileSizeLimit = 40;
        c.options.fileSizeSignal = true;
        c.out = TEXT_CANNOT_WRITE;
        c.status = 1;
        c.after = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}, {"other.MAC", OLD}};
    }
    {
        FaultCase& c = add("HardLinkedOutputGetsTheNewBytesUnderItsOwnNameOnly", KASTREL);
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}};
        c.arrange = link_other;
        c.args = {"a.txt", "out.MAC"};
        c.after = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", TWO_MACRO_FILE}, {"other.MAC", OLD}};
        c.states = {{"out.MAC", S_IFREG | 0644, 1, -1, 0}, {"other.MAC", -1, 1, -1, 1}};
    }

    // A FIFO output is opened only after a run that succeeds.
    {
        FaultCase& c = add("FifoOutputOfAFailingCompileEndsAtOnce", KASTREL);
        c.before = {{"bad.txt", BAD_SOURCE}};
        c.arrange = fifo_out_mac;
        c.args = {"bad.txt", "out.MAC"};
        c.options = limited_to(5000);
        c.out = TEXT_NOT_ASSIGNED;
        c.status = 1;
        c.after = {{"bad.txt", BAD_SOURCE}, {"out.MAC", "<not a regular file>"}};
        c.states = {{"out.MAC", S_IFIFO | 0644, 1, -1, 1}};
    }
    {
        FaultCase& c = add("FifoOutputOfAFileWithoutSignatureEndsAtOnce", MIRVANE);
        c.before = {{"bad.MAC", NOT_MAC}};
        c.arrange = fifo_out_txt;
        c.args = {"bad.MAC", "out.TXT"};
        c.options = limited_to(5000);
        c.out = text_not_macro_file("bad.MAC");
        c.status = 1;
        c.after = {{"bad.MAC", NOT_MAC}, {"out.TXT", "<not a regular file>"}};
    }
    {
        FaultCase& c = add("FifoThatCannotBeWrittenIsRefusedBeforeTheCompile", KASTREL);
        c.need = ROOT;
        c.before = {{"bad.txt", BAD_SOURCE}};
        c.arrange = read_only_fifo;
        c.args = {"bad.txt", "out.MAC"};
        c.options = as_nobody();
        c.options.timeLimitMs = 5000;
        c.out = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = {{"bad.txt", BAD_SOURCE}, {"out.MAC", "<not a regular file>"}};
    }

    // A reader that has gone: the run goes on, the output is put in place.
    {
        FaultCase& c = add("ReportsToAReaderThatHasGoneDoNotStopTheRun", KASTREL);
        c.before = untypeable;
        c.args = {"src.txt", "out.MAC"};
        c.options.stdoutReaderGone = true;
        c.after = untypeableDone;
    }
    {
        FaultCase& c = add("FailingRunToAReaderThatHasGoneKeepsItsStatus", KASTREL);
        c.before = {{"bad.txt", BAD_SOURCE}, {"out.MAC", OLD}};
        c.args = {"bad.txt", "out.MAC"};
        c.options.stdoutReaderGone = true;
        c.status = 1;
        c.after = c.before;
    }
    {
        FaultCase& c = add("TextToAStdoutWithoutReaderIsNotWritten", MIRVANE);
        c.before = two;
        c.args = {"two.MAC", "-"};
        c.options.stdoutReaderGone = true;
        c.err = TEXT_CANNOT_WRITE;
        c.status = 1;
        c.after = two;
    }
    {
        FaultCase& c = add("LongTextToAStdoutWithoutReaderIsNotWritten", MIRVANE);
        c.large = with_largest_file;
        c.args = {"huge.MAC", "-"};
        c.options.stdoutReaderGone = true;
        c.err = TEXT_CANNOT_WRITE;
        c.status = 1;
    }

    // Memory runs out.
    {
        FaultCase& c = add("OutOfMemoryKeepsTheFormerOutput", KASTREL);
        c.need = NO_SANITIZER;
        c.large = with_32_mib_source;
        c.before = {{"out.MAC", OLD}};
        c.args = {"big.txt", "out.MAC"};
        c.options.addressSpaceLimit = 48L << 20;
        c.out = TEXT_NO_MEMORY;
        c.status = 1;
        c.after = c.before;
    }
    {
        FaultCase& c = add("OutOfMemoryIsToldOnStderrWhenTheFileGoesToStdout", KASTREL);
        c.need = NO_SANITIZER;
        c.large = with_32_mib_source;
        c.args = {"big.txt", "-"};
        c.options.addressSpaceLimit = 48L << 20;
        c.err = TEXT_NO_MEMORY;
        c.status = 1;
    }
    {
        FaultCase& c = add("OutOfMemoryLocatedNamesTheProgram", KASTREL);
        c.need = NO_SANITIZER;
        c.large = with_32_mib_source;
        c.args = {"--locate", "big.txt", "-"};
        c.options.addressSpaceLimit = 48L << 20;
        c.err = std::string("kastrel: error: ") + TEXT_NO_MEMORY;
        c.status = 1;
    }

    // Memory that does not grow with the input.
    {
        FaultCase& c = add("ZerosUpTo100MbAfterAFileChangeNothingAndCostNothing", MIRVANE);
        c.large = with_100_mb_of_padding;
        c.args = {"-", "out.TXT"};
        c.after = {{"out.TXT", TWO_MACRO_TEXT}};
        c.peakKb = 4096;
    }
    {
        FaultCase& c = add("LongestKeptTextInACodePageCostsLittle", MIRVANE);
        c.large = with_longest_kept_text;
        c.args = {"--code-page=932", "-", "out.TXT"};
        c.peakKb = 4096;
    }
    {
        FaultCase& c = add("ReportsOfALargeSourceStreamOut", KASTREL);
        c.large = with_2_mib_of_reports;
        c.args = {"src.txt"};
    }
    {
        FaultCase& c = add("LocatedReportsOfShortLinesCostLittle", KASTREL);
        c.large = with_1_mi_located_reports;
        c.args = {"--locate", "src.txt"};
    }
    {
        FaultCase& c = add("LocatedConvertedSourceCostsLittle", KASTREL);
        c.large = with_1_mi_converted_characters;
        c.args = {"--locate", "--code-page=437", "src.txt"};
        c.out = "src.txt:1:1: error: " + std::string(TEXT_BODY_TOO_LONG);
        c.status = 1;
    }
    {
        FaultCase& c = add("BodyFarPast510BytesIsNotKept", KASTREL);
        c.large = with_8_mib_body;
        c.args = {"src.txt"};
        c.out = TEXT_BODY_TOO_LONG;
        c.status = 1;
    }
    {
        FaultCase& c = add("BodyFarPast510BytesGivesTheReportsOfAShortOne", KASTREL);
        const std::string source = "{Fn+F1}=" + std::string(100000, 'a') +
                                   "\x81\x01\x02{HELP}{Fn+F2}=\x03"
                                   "b";
        c.before = {{"src.txt", source}, {"src.MAC", OLD}};
        c.args = {"src.txt"};
        c.out = "skipped : \x81\x01\nskipped : \x02\nskipped : {HELP}\n" +
                std::string(TEXT_BODY_TOO_LONG);
        c.status = 1;
        c.after = c.before;
    }
    {
        FaultCase& c = add("BodyFarPast510BytesEndsAtTheNextHeaderWhenLocated", KASTREL);
        const std::string source = "{Fn+F1}=" + std::string(100000, 'a') +
                                   "\x02\n{Fn+F2}=\x03"
                                   "b";
        c.before = {{"src.txt", source}};
        c.args = {"--locate", "src.txt"};
        c.out = "src.txt:1:100009: warning: skipped : \x02\nsrc.txt:1:1: error: " +
                std::string(TEXT_BODY_TOO_LONG);
        c.status = 1;
        c.after = c.before;
    }

    // Signals: no temporary is left, and the run ends as the signal would end it.
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    const char* const signalNames[] = {"InterruptWhileReadingStdinLeavesNothing",
                                       "TerminationWhileReadingStdinLeavesNothing",
                                       "HangUpWhileReadingStdinLeavesNothing"};
    for (int i = 0; i < 3; ++i) {
        FaultCase& c = add(signalNames[i], i == 1 ? MIRVANE : KASTREL);
        c.before = {{"out.MAC", i == 1 ? OLD_TEXT : OLD}};
        c.args = {"-", "out.MAC"};
        c.options.signalAfterMs = 100;
        c.options.signalNumber = signals[i];
        c.status = -1;
        c.signal = signals[i];
        c.after = c.before;
    }
    {
        FaultCase& c = add("TerminationWhileTheTemporaryExistsRemovesIt", KASTREL);
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}};
        c.arrange = link_other;
        c.args = {"a.txt", "out.MAC"};
        c.options.signalOnNewFile = true;
        c.options.signalNumber = SIGTERM;
        c.status = -1;
        c.signal = SIGTERM;
        c.after = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}, {"other.MAC", OLD}};
        c.states = {{"out.MAC", S_IFREG | 0644, 2, -1, 1}};
        c.temporaryOf = "out.MAC";
    }
    {
        FaultCase& c = add("InterruptWhileTheTemporaryIsPartlyWrittenRemovesIt", MIRVANE);
        c.large = with_largest_file;
        c.before = {{"out.TXT", OLD_TEXT}};
        c.args = {"huge.MAC", "out.TXT"};
        c.options.signalOnNewFile = true;
        c.options.newFileBytes = 1;
        c.options.signalNumber = SIGINT;
        c.status = -1;
        c.signal = SIGINT;
        c.after = c.before;
        c.temporaryOf = "out.TXT";
    }
    {
        FaultCase& c = add("HangUpWhileThePrivateOutputsTemporaryExistsRemovesIt", KASTREL);
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}};
        c.arrange = private_output;
        c.args = {"a.txt", "out.MAC"};
        c.options.signalOnNewFile = true;
        c.options.signalNumber = SIGHUP;
        c.status = -1;
        c.signal = SIGHUP;
        c.after = c.before;
        c.states = {{"out.MAC", S_IFREG | 0600, 1, -1, 1}};
        c.temporaryOf = "out.MAC";
    }

    // Temporaries: private while written, and never in the way of what is already there.
    {
        FaultCase& c = add("PlantedTemporariesAndHiddenNamesAreLeftAlone", KASTREL);
        c.before = {{"a.txt", TWO_MACRO_SOURCE},
                    {"out.MAC", OLD},
                    {"victim", "victim\n"},
                    {".out.MAC.kastrel-0000000000.tmp", "planted 1\n"},
                    {".out.MAC.kastrel-AAAAAAAAAA.tmp", "planted 2\n"},
                    {".out.MAC.tmp", "planted 3\n"},
                    {"out.MAC.tmp", "planted 4\n"},
                    {".out.MAC", "planted 5\n"},
                    {".out.MAC.kastrel.tmp", "planted 6\n"}};
        c.arrange = planted_link;
        c.args = {"a.txt", "out.MAC"};
        c.after = c.before;
        c.after["out.MAC"] = TWO_MACRO_FILE;
        c.after[".out.MAC.kastrel-aaaaaaaaaa.tmp"] = "victim\n";
    }
    {
        FaultCase& c = add("PrivateOutputStaysPrivate", KASTREL);
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}};
        c.arrange = private_output;
        c.args = {"a.txt", "out.MAC"};
        c.after = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", TWO_MACRO_FILE}};
        c.states = {{"out.MAC", S_IFREG | 0600, 1, -1, 0}};
    }

    // Outputs that a rename cannot replace are written in place, or refused before the work.
    {
        FaultCase& c = add("WriteOnlyOutputIsReplacedAndStaysWriteOnly", KASTREL);
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}};
        c.arrange = write_only_output;
        c.args = {"a.txt", "out.MAC"};
        if (AS_ROOT)
            c.options = as_nobody();
        c.after = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", TWO_MACRO_FILE}};
        c.states = {{"out.MAC", S_IFREG | 0222, 1, -1, 0}};
    }
    {
        // What the process may not read is not checked for its kind.
        FaultCase& c = add("WriteOnlyTextIsReplacedByKastrelUnchecked", KASTREL);
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD_TEXT}};
        c.arrange = write_only_output;
        c.args = {"a.txt", "out.MAC"};
        if (AS_ROOT)
            c.options = as_nobody();
        c.after = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", TWO_MACRO_FILE}};
        c.states = {{"out.MAC", S_IFREG | 0222, 1, -1, 0}};
    }
    {
        FaultCase& c = add("WriteOnlyMacroFileIsReplacedByMirvaneUnchecked", MIRVANE);
        c.before = {{"two.MAC", TWO_MACRO_FILE}, {"out.MAC", OLD}};
        c.arrange = write_only_output;
        c.args = {"two.MAC", "out.MAC"};
        if (AS_ROOT)
            c.options = as_nobody();
        c.after = {{"two.MAC", TWO_MACRO_FILE}, {"out.MAC", TWO_MACRO_TEXT}};
        c.states = {{"out.MAC", S_IFREG | 0222, 1, -1, 0}};
    }
    {
        FaultCase& c = add("StickyFolderWritesAnotherUsersOutputInPlace", KASTREL);
        c.need = ROOT;
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}};
        c.arrange = sticky_folder_shared_output;
        c.args = {"a.txt", "out.MAC"};
        c.options = as_nobody();
        c.after = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", TWO_MACRO_FILE}};
        c.states = {{"out.MAC", S_IFREG | 0666, 1, 0, 1}};
    }
    {
        FaultCase& c = add("StickyFolderRefusesAnOutputItCanNeitherReplaceNorWrite", KASTREL);
        c.need = ROOT;
        c.before = {{"bad.txt", BAD_SOURCE}, {"out.MAC", OLD}};
        c.arrange = sticky_folder_private_output;
        c.args = {"bad.txt", "out.MAC"};
        c.options = as_nobody();
        c.out = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = c.before;
        c.states = {{"out.MAC", S_IFREG | 0644, 1, 0, 1}};
    }
    {
        FaultCase& c = add("ReplacedOutputKeepsItsOwnerAndGroup", KASTREL);
        c.need = ROOT;
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}};
        c.arrange = output_of_nobody;
        c.args = {"a.txt", "out.MAC"};
        c.after = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", TWO_MACRO_FILE}};
        c.states = {{"out.MAC", S_IFREG | 0640, 1, NOBODY, 0}};
    }
    {
        FaultCase& c = add("ImmutableOutputIsRefusedBeforeTheCompile", KASTREL);
        c.need = FILE_FLAGS;
        c.before = {{"bad.txt", BAD_SOURCE}, {"out.MAC", OLD}};
        c.arrange = immutable_output;
        c.args = {"bad.txt", "out.MAC"};
        c.out = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = c.before;
    }
    {
        FaultCase& c = add("AppendOnlyOutputIsRefusedBeforeTheRender", MIRVANE);
        c.need = FILE_FLAGS;
        c.before = {{"bad.MAC", NOT_MAC}, {"out.MAC", OLD}};
        c.arrange = append_only_output;
        c.args = {"bad.MAC", "out.MAC"};
        c.out = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = c.before;
    }
    {
        FaultCase& c = add("BindMountedOutputIsWrittenInPlace", KASTREL);
        c.need = MOUNT;
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}, {"mounted", "SM mounted\n"}};
        c.mount = "mount --bind mounted out.MAC";
        c.args = {"a.txt", "out.MAC"};
        // Once the run's mount namespace has gone, out.MAC is the file under the mount again.
        c.after = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}, {"mounted", TWO_MACRO_FILE}};
        c.states = {{"mounted", -1, 1, -1, 1}};
    }
    {
        FaultCase& c = add("ReadOnlyBindMountIsRefusedBeforeTheCompile", KASTREL);
        c.need = MOUNT;
        c.before = {{"bad.txt", BAD_SOURCE}, {"out.MAC", OLD}, {"mounted", "mounted\n"}};
        c.mount = "mount --bind mounted out.MAC && mount -o remount,bind,ro out.MAC";
        c.args = {"bad.txt", "out.MAC"};
        c.out = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = c.before;
    }

    // Small stacks: a 64 KiB stack and a little more for the start of the program.
    {
        FaultCase& c = add("LargestSourceCompilesOnASmallStack", KASTREL);
        c.large = with_largest_source;
        c.args = {"big.txt"};
        c.options.stackLimit = 72 << 10;
    }
    {
        FaultCase& c = add("LargestSourceCompilesOnASmallStackWithCodePageAndPlaces", KASTREL);
        c.large = with_largest_source;
        c.args = {"--code-page=932", "--locate", "big.txt"};
        c.options.stackLimit = 72 << 10;
    }
    {
        FaultCase& c = add("LargestFileRendersOnASmallStack", MIRVANE);
        c.large = with_largest_file_and_text;
        c.args = {"huge.MAC"};
        c.options.stackLimit = 72 << 10;
    }

    // A NUL inside a header's key token: an ordinary character for the slot digits.
    {
        FaultCase& c = add("NulInAHeaderTokenCountsTowardsTheSlotDigit", KASTREL);
        const std::string source = with_nul("{A\"\0\"12}=x");
        c.before = {{"n.txt", source}};
        c.args = {"n.txt"};
        c.after = {{"n.txt", source}, {"n.MAC", expected_file({{1, "", "78 2D"}})}};
    }
    {
        FaultCase& c = add("NulInAHeaderTokenCountsTowardsTheTenthSlot", KASTREL);
        const std::string source = with_nul("{A\"\0\"10}=x");
        c.before = {{"n.txt", source}};
        c.args = {"n.txt"};
        c.after = {{"n.txt", source}, {"n.MAC", expected_file({{10, "", "78 2D"}})}};
    }
    {
        FaultCase& c = add("NulInAKeyTokenEndsTheNameOfItsReport", KASTREL);
        const std::string source = with_nul("{Fn+F1}={A\"\0\"B}x");
        c.before = {{"n.txt", source}};
        c.args = {"n.txt"};
        c.out = "skipped : {A\"\n";
        c.after = {{"n.txt", source}, {"n.MAC", expected_file({{1, "", "78 2D"}})}};
    }
    // Standard output by another name is standard output: the reports go to standard error.
    {
        FaultCase& c = add("OutputLinkedToStdoutTakesTheReportsToStderr", KASTREL);
        c.before = untypeable;
        c.arrange = link_to_stdout;
        c.args = {"src.txt", "so.MAC"};
        c.out = UNTYPEABLE_FILE;
        c.err = UNTYPEABLE_REPORT;
        c.after = {{"src.txt", UNTYPEABLE_SOURCE}, {"so.MAC", "<not a regular file>"}};
    }
    {
        FaultCase& c = add("SameFileAsStdoutByAnotherNameIsToldOnStderr", KASTREL);
        c.before = untypeable;
        c.script = "exec \"$0\" src.txt /dev/./stdout >> src.txt";
        c.err = TEXT_SAME_FILE;
        c.status = 1;
        c.after = untypeable;
    }

    // A regular output the process may not write is refused before the work, as by ">".
    {
        FaultCase& c = add("ReadOnlyOutputIsRefusedBeforeTheCompile", KASTREL);
        c.before = {{"src.txt", UNTYPEABLE_SOURCE}, {"out.MAC", OLD}};
        c.arrange = read_only_output;
        c.args = {"src.txt", "out.MAC"};
        if (AS_ROOT)
            c.options = as_nobody();
        c.out = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = c.before;
        c.states = {{"out.MAC", S_IFREG | 0444, 1, -1, 1}};
    }
    {
        FaultCase& c = add("ReadOnlyOutputIsReplacedUnderForceAndStaysReadOnly", MIRVANE);
        c.before = {{"two.MAC", TWO_MACRO_FILE}, {"out.TXT", OLD_TEXT}};
        c.arrange = read_only_output;
        c.args = {"--force", "two.MAC", "out.TXT"};
        if (AS_ROOT)
            c.options = as_nobody();
        c.after = {{"two.MAC", TWO_MACRO_FILE}, {"out.TXT", TWO_MACRO_TEXT}};
        c.states = {{"out.TXT", S_IFREG | 0444, 1, AS_ROOT ? NOBODY : -1, 0}};
    }
    {
        FaultCase& c = add("RootsReadOnlyOutputInAUsersFolderIsRefused", KASTREL);
        c.need = ROOT;
        c.before = {{"src.txt", UNTYPEABLE_SOURCE}, {"out.MAC", OLD}};
        c.arrange = roots_read_only_output;
        c.args = {"src.txt", "out.MAC"};
        c.options = as_nobody();
        c.out = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = c.before;
        c.states = {{"out.MAC", S_IFREG | 0444, 1, 0, 1}};
    }

    // A rename that fails at the end: the temporary goes, the former output stays.
    {
        FaultCase& c = add("FailedRenameKeepsTheFormerOutput", KASTREL);
        c.need = FAILING_CALLS;
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}};
        c.args = {"a.txt", "out.MAC"};
        c.options.failSystemCalls = rename_calls();
        c.out = TEXT_CANNOT_WRITE;
        c.status = 1;
        c.after = c.before;
        c.states = {{"out.MAC", S_IFREG | 0644, 1, -1, 1}};
    }
    {
        FaultCase& c = add("FailedRenameOfALongTextKeepsTheFormerOutput", MIRVANE);
        c.need = FAILING_CALLS;
        c.large = with_largest_file;
        c.before = {{"out.TXT", OLD_TEXT}};
        c.args = {"huge.MAC", "out.TXT"};
        c.options.failSystemCalls = rename_calls();
        c.out = TEXT_CANNOT_WRITE;
        c.status = 1;
        c.after = c.before;
    }

    // The user attributes and the access list of a replaced output are its new file's too.
    {
        FaultCase& c = add("ReplacedOutputKeepsItsAttributesAndAccessList", KASTREL);
        c.need = ATTRIBUTES;
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}};
        c.arrange = output_with_attributes;
        c.args = {"a.txt", "out.MAC"};
        c.after = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", TWO_MACRO_FILE}};
        c.states = {{"out.MAC", S_IFREG | 0664, 1, -1, 0}};
        c.keptAttributes = {"user.origin", ACCESS_LIST};
    }

    {
        FaultCase& c = add("UserTheAccessListLetsWriteKeepsItsRights", KASTREL);
        c.need = ATTRIBUTES_AS_ROOT;
        c.before = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", OLD}};
        c.arrange = roots_output_nobody_may_write;
        c.args = {"a.txt", "out.MAC"};
        c.options = as_nobody();
        c.after = {{"a.txt", TWO_MACRO_SOURCE}, {"out.MAC", TWO_MACRO_FILE}};
        c.states = {{"out.MAC", S_IFREG | 0664, 1, NOBODY, 0}};
        c.keptAttributes = {"user.origin", ACCESS_LIST};
    }

    {
        FaultCase& c = add("AttributesThatCannotBeListedRefuseBeforeTheCompile", KASTREL);
        c.need = FAILING_CALLS;
        c.before = {{"src.txt", UNTYPEABLE_SOURCE}, {"out.MAC", OLD}};
        c.args = {"src.txt", "out.MAC"};
        c.options.failSystemCalls = {SYS_listxattr};
        c.out = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = c.before;
    }
    {
        FaultCase& c = add("FileSystemWithoutAttributesIsWrittenAsEver", KASTREL);
        c.need = FAILING_CALLS;
        c.before = {{"src.txt", UNTYPEABLE_SOURCE}, {"out.MAC", OLD}};
        c.args = {"src.txt", "out.MAC"};
        c.options.failSystemCalls = {SYS_listxattr};
        c.options.failErrno = ENOTSUP;
        c.out = UNTYPEABLE_REPORT;
        c.after = untypeableDone;
    }

    // Paths the temporary would make too long, and a working folder that has gone.
    {
        FaultCase& c = add("OutputPathNearTheLongestIsWritten", KASTREL);
        c.before = untypeable;
        c.arrange = make_deep_folder;
        c.args = {"src.txt", deep_output()};
        c.out = UNTYPEABLE_REPORT;
        c.after = untypeable;
        c.inspect = inspect_deep_folder;
    }
    {
        FaultCase& c = add("RemovedWorkingFolderIsRefusedBeforeTheCompile", KASTREL);
        c.before = untypeable;
        c.script = "mkdir w && cd w && rmdir \"$1/w\" && exec \"$0\" \"$1/src.txt\" out.MAC";
        c.out = TEXT_CANNOT_CREATE;
        c.status = 1;
        c.after = untypeable;
    }

    // Texts on standard output that cannot be written end the run with status 1.
    const char* const unwritten[][2] = {
        {"KeyListOnAFullDiskFails", "exec \"$0\" --list-keys > /dev/full"},
        {"KastrelHelpOnAFullDiskFails", "exec \"$0\" --help > /dev/full"},
        {"KastrelVersionOnAFullDiskFails", "exec \"$0\" --version > /dev/full"},
        {"KastrelHelpOnAClosedStdoutFails", "exec \"$0\" --help >&-"},
        {"KeyListOnAClosedStdoutFails", "exec \"$0\" --list-keys >&-"},
        {"MirvaneHelpOnAFullDiskFails", "exec \"$0\" --help > /dev/full"},
        {"MirvaneVersionOnAClosedStdoutFails", "exec \"$0\" --version >&-"},
    };
    for (const auto& [name, script] : unwritten) {
        const bool mirvane = std::string(name).compare(0, 7, "Mirvane") == 0;
        FaultCase& c = add(name, mirvane ? MIRVANE : KASTREL);
        c.script = script;
        c.err = mirvane ? TEXT_MIRVANE_STDOUT_FAILED : TEXT_KASTREL_STDOUT_FAILED;
        c.status = 1;
    }

    // Every path of both programs on a 32 KiB stack, each giving what it gives on a stack of
    // the usual size, on the largest inputs each path takes.
    struct StackRun {
        const char* name;
        Program program;
        void (*large)(FaultCase& row);
        std::vector<std::string> args;
        int status = 0;
    };
    const StackRun stackRuns[] = {
        {"KastrelCompilesOnA32KibStack", KASTREL, with_largest_source, {"big.txt"}},
        {"KastrelLocatesInACodePageOnA32KibStack",
         KASTREL,
         with_largest_source,
         {"--code-page=932", "--locate", "big.txt", "big"}},
        {"KastrelStrictInACodePageOnA32KibStack",
         KASTREL,
         with_largest_source,
         {"--code-page=437", "--strict", "big.txt", "big.MAC"}},
        {"KastrelChecksOnA32KibStack", KASTREL, with_largest_source, {"--check", "big.txt"}},
        {"KastrelForcedOnA32KibStack", KASTREL, with_largest_source, {"--force", "big.txt"}},
        {"KastrelNoClobberOnA32KibStack", KASTREL, with_largest_source, {"-n", "big.txt", "new"}},
        {"KastrelFromStdinToStdoutOnA32KibStack", KASTREL, with_largest_source_on_stdin, {"-"}},
        {"KastrelLintsOnA32KibStack", KASTREL, with_largest_source, {"--lint", "big.txt"}},
        {"KastrelQuietOnA32KibStack", KASTREL, with_largest_source, {"-q", "big.txt"}},
        {"KastrelListsKeysOnA32KibStack", KASTREL, nullptr, {"--list-keys"}},
        {"KastrelHelpOnA32KibStack", KASTREL, nullptr, {"--help"}},
        {"KastrelVersionOnA32KibStack", KASTREL, nullptr, {"--version"}},
        {"KastrelUsageOnA32KibStack", KASTREL, nullptr, {"--frobnicate"}, 2},
        {"MirvaneRendersOnA32KibStack", MIRVANE, with_largest_file, {"huge.MAC"}},
        {"MirvaneRendersInACodePageOnA32KibStack",
         MIRVANE,
         with_largest_file,
         {"--code-page=932", "huge.MAC", "huge.TXT"}},
        {"MirvaneDumpsOnA32KibStack", MIRVANE, with_largest_file, {"--dump", "huge.MAC"}},
        {"MirvaneDumpsInACodePageOnA32KibStack",
         MIRVANE,
         with_largest_file,
         {"--dump", "--code-page=850", "huge.MAC", "huge.TXT"}},
        {"MirvaneDumpsStdinToStdoutOnA32KibStack",
         MIRVANE,
         with_largest_file_on_stdin,
         {"--dump", "-"}},
        {"MirvaneRendersStdinToStdoutOnA32KibStack", MIRVANE, with_largest_file_on_stdin, {"-"}},
        {"MirvaneLocatesQuietlyOnA32KibStack",
         MIRVANE,
         with_largest_file,
         {"--locate", "-q", "huge.MAC"}},
        {"MirvaneHelpOnA32KibStack", MIRVANE, nullptr, {"--help"}},
        {"MirvaneVersionOnA32KibStack", MIRVANE, nullptr, {"--version"}},
        {"MirvaneUsageOnA32KibStack", MIRVANE, nullptr, {"--frobnicate"}, 2},
    };
    for (const StackRun& run : stackRuns) {
        FaultCase& c = add(run.name, run.program);
        c.large = run.large;
        c.args = run.args;
        c.options.stackLimit = 32 << 10;
        c.status = run.status;
        c.asWithoutLimits = true;
    }
    return cases;
}

// ---- Running a row.

// Why the row cannot run here, or nullptr.
const char* missing(Need need)
{
    if ((need == ROOT || need == MOUNT || need == FILE_FLAGS || need == ATTRIBUTES_AS_ROOT) &&
        !AS_ROOT)
        return "needs root, to give files to another user, to mount, or to lock a file";
    if (need == MOUNT) {
        const TempFolder folder;
        const RunResult probe = run_program(
            "/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/true"}, folder.path);
        if (probe.status != 0)
            return "needs a mount namespace of its own (unshare --mount)";
    }
    if (need == FILE_FLAGS) {
        const TempFolder folder;
        write_file(folder.file("probe"), "");
        const bool kept = set_file_flags(folder.file("probe"), FS_APPEND_FL);
        set_file_flags(folder.file("probe"), 0);
        if (!kept)
            return "needs a file system that keeps immutable and append-only flags";
    }
    if (need == NO_SANITIZER && SANITIZED)
        return "a sanitizer reserves more address space than the limit allows";
    if (need == FAILING_CALLS && !system_calls_can_fail())
        return "needs x86-64, where a tracer can make a system call fail";
    if (need == ATTRIBUTES || need == ATTRIBUTES_AS_ROOT) {
        const TempFolder folder;
        write_file(folder.file("probe"), "");
        const std::string list = access_list_for_nobody();
        if (setxattr(folder.file("probe").c_str(), "user.probe", "x", 1, 0) != 0 ||
            setxattr(folder.file("probe").c_str(), ACCESS_LIST, list.data(), list.size(), 0) != 0)
            return "needs a file system that keeps user attributes and access lists";
    }
    return nullptr;
}

struct Identity {
    std::string name;
    ino_t inode;
};

std::vector<Identity> inodes_of(const std::string& folder, const std::vector<EntryState>& states)
{
    std::vector<Identity> inodes;
    for (const EntryState& s : states) {
        struct stat st;
        if (s.sameInode >= 0 && lstat((folder + "/" + s.name).c_str(), &st) == 0)
            inodes.push_back({s.name, st.st_ino});
    }
    return inodes;
}

void expect_states(const std::string& folder, const std::vector<EntryState>& states,
                   const std::vector<Identity>& inodes)
{
    for (const EntryState& s : states) {
        SCOPED_TRACE(s.name);
        struct stat st;
        ASSERT_EQ(lstat((folder + "/" + s.name).c_str(), &st), 0);
        if (s.mode >= 0) {
            EXPECT_EQ(static_cast<int>(st.st_mode), s.mode) << std::oct << st.st_mode;
        }
        if (s.links >= 0) {
            EXPECT_EQ(static_cast<int>(st.st_nlink), s.links);
        }
        if (s.owner >= 0) {
            EXPECT_EQ(static_cast<int>(st.st_uid), s.owner);
            EXPECT_EQ(static_cast<int>(st.st_gid), s.owner);
        }
        for (const Identity& before : inodes) {
            if (before.name == s.name) {
                EXPECT_EQ(st.st_ino == before.inode, s.sameInode == 1) << "the same file";
            }
        }
    }
}

// A write-only file is read all the same: only root need not be let.
void let_the_test_read(const std::string& folder)
{
    if (AS_ROOT)
        return;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            fs::permissions(entry.path(), fs::perms::owner_read, fs::perm_options::add);
}

// A temporary's name says what it is: ".OUTPUT.PROGRAM-" and ten random letters or digits,
// then ".tmp".
bool is_temporary_of(const std::string& name, const std::string& output, Program program)
{
    const std::string start = "." + output + (program == KASTREL ? ".kastrel-" : ".mirvane-");
    if (name.size() != start.size() + 14 || name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
        return false;
    for (std::size_t i = start.size(); i < start.size() + 10; ++i)
        if (std::isalnum(static_cast<unsigned char>(name[i])) == 0)
            return false;
    return true;
}

// A failed row names itself by its name, not by a dump of its bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

// A copy of a program in a folder of its own that everyone may enter, for the runs as another
// user: the build may lie under a folder that only its owner can enter (a clone in a private
// temporary folder, for one).
std::string copy_for_everyone(const std::string& program, const TempFolder& folder)
{
    const fs::perms everyone = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
    fs::permissions(folder.path, everyone);
    const std::string copy = folder.file(fs::path(program).filename().string());
    fs::copy_file(program, copy);
    fs::permissions(copy, everyone);
    return copy;
}

class Fault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Fault, LeavesWhatTheRowSays)
{
    FaultCase c = GetParam();
    if (const char* reason = missing(c.need))
        GTEST_SKIP() << reason;
    if (c.large != nullptr)
        c.large(c);
    c.options.measurePeakMemory = c.peakKb > 0 && !SANITIZED;  // its leak check fails traced
    if (SANITIZED && !c.options.failSystemCalls.empty()) {
        // The leak check cannot run under a tracer; the rest of the sanitizer can.
        const char* given = std::getenv("ASAN_OPTIONS");
        c.options.environment.push_back(std::string("ASAN_OPTIONS=") +
                                        (given != nullptr ? std::string(given) + ":" : "") +
                                        "detect_leaks=0");
    }
    const TempFolder folder;
    for (const auto& [name, bytes] : c.before) {
        write_file(folder.file(name), bytes);
        chmod_entry(folder.file(name), 0644);  // whatever the umask of the tests
    }
    const FlagsTakenOff unlocked{c.need == FILE_FLAGS ? folder.path : std::string()};
    if (c.arrange != nullptr)
        c.arrange(folder.path);
    const std::vector<Identity> inodes = inodes_of(folder.path, c.states);

    std::string program = c.program == KASTREL ? kastrel_path() : mirvane_path();
    std::optional<TempFolder> reachable;
    if (c.options.runAsUser >= 0) {
        reachable.emplace();
        program = copy_for_everyone(program, *reachable);
    }
    std::vector<std::string> args = c.args;
    if (c.script != nullptr) {
        args = {"-c", c.script, program, folder.path};
        program = "/bin/sh";
    }
    if (c.asWithoutLimits) {
        const TempFolder plain;
        for (const auto& [name, bytes] : c.before)
            write_file(plain.file(name), bytes);
        RunOptions unlimited = c.options;
        unlimited.stackLimit = -1;
        const RunResult usual = run_program(program, args, plain.path, unlimited);
        ASSERT_EQ(usual.signal, 0) << "on a stack of the usual size";
        ASSERT_EQ(usual.status, c.status) << "on a stack of the usual size";
        c.out = usual.out;
        c.err = usual.err;
        c.after = folder_files(plain.path);
    }
    std::vector<std::string> attributes;
    for (const std::string& name : c.keptAttributes)
        attributes.push_back(attribute_of(folder.file("out.MAC"), name));
    if (c.mount != nullptr) {
        args.insert(args.begin(), {"--mount", "--propagation", "private", "/bin/sh", "-c",
                                   std::string(c.mount) + " && exec \"$0\" \"$@\"", program});
        program = "/usr/bin/unshare";
    }
    const RunResult r = run_program(program, args, folder.path, c.options);

    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(describe_difference(c.out, r.out), "") << "standard output";
    EXPECT_EQ(describe_difference(c.err, r.err), "") << "standard error:\n" << r.err;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.signal, c.signal);
    expect_states(folder.path, c.states, inodes);
    for (std::size_t i = 0; i < c.keptAttributes.size(); ++i) {
        EXPECT_NE(attributes[i], "<none>") << c.keptAttributes[i] << " before the run";
        EXPECT_EQ(attribute_of(folder.file("out.MAC"), c.keptAttributes[i]), attributes[i])
            << c.keptAttributes[i];
    }
    if (c.inspect != nullptr)
        c.inspect(folder.path);
    let_the_test_read(folder.path);
    expect_files(c.after, folder_files(folder.path));
    if (c.temporaryOf != nullptr) {
        EXPECT_TRUE(is_temporary_of(r.newFile, c.temporaryOf, c.program)) << r.newFile;
        EXPECT_EQ(r.newFileMode, 0600u) << std::oct << r.newFileMode;
        EXPECT_GE(r.newFileSize, c.options.newFileBytes);
    }
    if (c.options.measurePeakMemory) {
        // What the program holds in any run (its code, libraries, stack) is not the input's.
        RunOptions measured;
        measured.measurePeakMemory = true;
        const long own = run_program(program, {"--version"}, folder.path, measured).peakMemoryKb;
        EXPECT_GT(own, 0);
        EXPECT_LE(r.peakMemoryKb - own, c.peakKb) << r.peakMemoryKb << " KiB in all";
    }
}

std::string name_of(const ::testing::TestParamInfo<FaultCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Runs, Fault, ::testing::ValuesIn(fault_cases()), name_of);

// Twenty runs at once onto one hard-linked output: the output is one of their files, whole, the
// other name keeps the former bytes, and no temporary is left.
TEST(FaultOfConcurrentRuns, OneWholeFileWins)
{
    const TempFolder folder;
    Files expected = {{"out.MAC", ""}, {"other.MAC", OLD}};
    std::vector<std::string> files;
    for (int i = 10; i < 30; ++i) {
        const std::string name = "src" + std::to_string(i) + ".txt";
        const std::string source = "{Fn+F1}=\"T" + std::to_string(i) + "\",x";
        write_file(folder.file(name), source);
        expected[name] = source;
        files.push_back(expected_file({{1, "T" + std::to_string(i), "78 2D"}}));
    }
    write_file(folder.file("out.MAC"), OLD);
    link_other(folder.path);
    RunOptions options;
    options.timeLimitMs = 10000;
    const RunResult r = run_program(
        "/bin/sh",
        {"-c", "for i in $(seq 10 29); do \"$0\" src$i.txt out.MAC & done; wait", kastrel_path()},
        folder.path, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    Files got = folder_files(folder.path);
    bool whole = false;
    for (const std::string& file : files)
        whole = whole || got["out.MAC"] == file;
    EXPECT_TRUE(whole) << describe_difference(files[0], got["out.MAC"]);
    got["out.MAC"] = "";
    expect_files(expected, got);
}

// When memory runs out while the temporary exists, the unwinding of the run destroys its
// output record before main removes the temporary: the temporary must be found all the same.
TEST(FaultAfterUnwinding, TemporaryIsStillRemoved)
{
    const TempFolder folder;
    std::size_t length = 0;
    {
        OutputFile out;
        ASSERT_EQ(prepare_output(folder.file("out.MAC"), false, out), OUTPUT_OK);
        ASSERT_EQ(begin_output(out), OUTPUT_OK);
        length = out.tempPath.size();
        std::fclose(out.stream);
    }
    // What the record held is soon taken again, as by the message that follows.
    std::vector<std::string> taken;
    for (std::size_t size = length - 16; size < length + 16; ++size)
        taken.push_back(std::string(size, 'x'));
    remove_temporary();
    EXPECT_EQ(folder_files(folder.path), Files{});
}

}  // namespace
