// The files of a run on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <random>

#include "file_io.h"
#include "file_io_system.h"

namespace {

const char* programName = "run";
bool closedAtStart[3] = {false, false, false};  // standard input, output, error
mode_t newFileMode = 0644;

// The temporary that a signal must remove, set while it exists: its folder's descriptor (or
// AT_FDCWD) and its name there are copied here, apart from the OutputFile, which an unwinding run
// (std::bad_alloc) destroys before main removes the temporary. Both are changed only with the
// signals blocked.
volatile sig_atomic_t tempActive = 0;
int tempFolderForSignal = AT_FDCWD;
char tempForSignal[PATH_MAX];

const int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void on_signal(int sig)
{
    if (tempActive != 0)
        unlinkat(tempFolderForSignal, tempForSignal, 0);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Holds the cleanup signals back while the temporary is created, renamed or removed, so that
// the handler always sees the flag and the file agree.
struct SignalsHeld {
    sigset_t saved;
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : CLEANUP_SIGNALS)
            sigaddset(&held, sig);
        sigprocmask(SIG_BLOCK, &held, &saved);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

bool can_access(const std::string& path, int mode)
{
    return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

std::string folder_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path that one symbolic link (st from its lstat) leads to; false when it cannot be read.
bool follow_one_link(const std::string& path, const struct stat& st, std::string& next)
{
    std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    ssize_t n = readlink(path.c_str(), link.data(), link.size() - 1);
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size() - 1)
        return false;
    const std::string target(link.data(), static_cast<std::size_t>(n));
    next = target[0] == '/' ? target : folder_of(path) + "/" + target;
    return true;
}

// Follows a chain of symbolic links from the name to the file they lead to, which need not
// exist yet. False for a loop of links or a link that cannot be read.
bool follow_links(const std::string& name, std::string& target)
{
    std::string path = name;
    for (int hop = 0; hop <= 40; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
            return true;
        }
        std::string next;
        if (!follow_one_link(path, st, next))
            return false;
        path = next;
    }
    return false;
}

// A folder in which the output can be replaced: it is still there, the process may create and
// rename entries in it, and for an existing file, a sticky folder does not keep it from another
// owner's file, and the file is no mount point of its own (a bind mount, which no rename can
// replace).
bool replaceable(const std::string& target, const struct stat* existing)
{
    const std::string folder = folder_of(target);
    struct stat dir;
    if (stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode) || dir.st_nlink == 0 ||
        !can_access(folder, W_OK | X_OK))
        return false;  // a folder removed while it was the working folder takes no new entry
    if (existing == nullptr)
        return true;
    const uid_t self = geteuid();
    if ((dir.st_mode & S_ISVTX) != 0 && self != 0 && existing->st_uid != self && dir.st_uid != self)
        return false;
    if (existing->st_dev != dir.st_dev)
        return false;
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx sx;
    if (statx(AT_FDCWD, target.c_str(), 0, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
        (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
        return false;
#endif
    return true;
}

// A file that no rename may replace and no write may empty: immutable, or append-only.
bool locked(const std::string& path)
{
#ifdef STATX_ATTR_IMMUTABLE
    struct statx sx;
    const std::uint64_t lock = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    return statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &sx) == 0 &&
           (sx.stx_attributes & sx.stx_attributes_mask & lock) != 0;
#else
    (void)path;
    return false;
#endif
}

constexpr std::size_t RANDOM_PART_LENGTH = 10;  // random_part's letters

// A random part for the temporary's name, so that nobody can guess it in advance.
std::string random_part()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::uint64_t state = 0;
    if (state == 0) {
        try {
            std::random_device device;
            state = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        } catch (...) {
            state = static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
        }
        state ^= static_cast<std::uint64_t>(getpid()) << 20;
    }
    std::string part;
    for (std::size_t i = 0; i < RANDOM_PART_LENGTH; ++i) {
        // splitmix64: each step gives a well-mixed value of the running state.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        part += letters[(z ^ (z >> 31)) % (sizeof letters - 1)];
    }
    return part;
}

// The temporary's name in the output's folder says what it is: the output's name (cut short so
// that the folder can hold the whole name, at a character boundary), the program and a random
// part.
constexpr char TEMP_SUFFIX[] = ".tmp";

// How much of the output's name the temporary's name keeps.
std::size_t kept_of_base(const std::string& base)
{
    std::size_t keep = base.size() < 200 ? base.size() : 200;
    while (keep > 0 && keep < base.size() &&
           (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep;
    return keep;
}

std::string temp_name(const std::string& target)
{
    std::string base = base_of(target);
    return "." + base.substr(0, kept_of_base(base)) + "." + programName + "-" + random_part() +
           TEMP_SUFFIX;
}

// The length of every temp_name of target, without making one.
std::size_t temp_name_length(const std::string& target)
{
    return 1 + kept_of_base(base_of(target)) + 1 + std::strlen(programName) + 1 +
           RANDOM_PART_LENGTH + sizeof TEMP_SUFFIX - 1;
}

// Where the temporary is made: AT_FDCWD, by its path, or, where the output's path leaves no
// room for the temporary's longer name, a descriptor of the output's folder (one descriptor
// more while the output is written). -1 when that folder cannot be opened.
int temporary_folder(const std::string& target)
{
    const std::string folder = folder_of(target);
    if (folder.size() + 1 + temp_name_length(target) < sizeof tempForSignal)
        return AT_FDCWD;
#ifdef O_PATH
    return open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

bool write_all(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The start of an existing regular file, for the check of what kind of file it is; nothing
// when the process may not read it.
void read_start(OutputFile& out)
{
    const int fd = open(out.target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    char bytes[2];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = read(fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            out.startRead = n == 0;
            break;
        }
        got += static_cast<std::size_t>(n);
        out.startRead = true;
    }
    out.start.assign(bytes, got);
    close(fd);
}

#ifdef __linux__
const char ACCESS_LIST[] = "system.posix_acl_access";

bool carried_over(const std::string& name)
{
    return name.compare(0, 5, "user.") == 0 || name == ACCESS_LIST;
}

// The value of one extended attribute; false when it cannot be read.
bool attribute_value(const std::string& path, const std::string& name, std::string& value)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = getxattr(path.c_str(), name.c_str(), &value[0], value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

// The former file's user attributes and its access list, which the new file gets. False when
// it has an access list beyond its mode bits that cannot be read, or its attributes cannot be
// listed on a file system that has them: the new file could then give other rights than the
// former one. Other attributes that cannot be read are left.
bool note_attributes(OutputFile& out)
{
    std::string names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = listxattr(out.target.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP || errno == ENOSYS;  // a file system without them
        if (size == 0)
            return true;
        names.assign(static_cast<std::size_t>(size), '\0');
        const ssize_t got = listxattr(out.target.c_str(), &names[0], names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE)
            return false;  // whether an access list is there cannot be known
        names.clear();
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (!carried_over(name))
            continue;
        std::string value;
        if (attribute_value(out.target, name, value))
            out.attributes.emplace_back(name, value);
        else if (name == ACCESS_LIST)
            return false;
    }
    return true;
}

// Gives the temporary the noted attributes; called after its mode is set, since a change of
// mode would change the access list's mask. False when the access list cannot be set.
bool give_attributes(const OutputFile& out)
{
    bool ok = true;
    for (const auto& [name, value] : out.attributes) {
        const bool set = fsetxattr(out.fd, name.c_str(), value.data(), value.size(), 0) == 0;
        if (!set && name == ACCESS_LIST)
            ok = false;
    }
    return ok;
}
#else
bool note_attributes(OutputFile&)
{
    return true;
}

bool give_attributes(const OutputFile&)
{
    return true;
}
#endif

// An existing regular file, links followed: replaced through a temporary when its folder
// allows it, else written in place. A file the process may not write is refused, as the
// shell's ">" refuses it, unless force lets a replacement through, which keeps its mode and
// owner.
OutputStatus prepare_existing_output(const struct stat& file, bool force, OutputFile& out)
{
    out.exists = true;
    out.regular = true;
    out.mode = static_cast<std::uint32_t>(file.st_mode & 07777);
    out.owner = file.st_uid;
    out.group = file.st_gid;
    read_start(out);
    if (!note_attributes(out))
        return OUTPUT_CANNOT_CREATE;
    const bool writable = can_access(out.target, W_OK);
    if (!writable && !force)
        return OUTPUT_CANNOT_CREATE;
    if (replaceable(out.target, &file)) {
        out.kind = OUTPUT_REPLACE;
        return OUTPUT_OK;
    }
    out.kind = OUTPUT_IN_PLACE;
    return writable ? OUTPUT_OK : OUTPUT_CANNOT_CREATE;
}

// For a standard output that was closed at start, whose descriptor the null device holds: true
// when the name reaches that descriptor itself (/dev/stdout, /dev/fd/1, /proc/self/fd/1), by
// a chain of symbolic links, rather than the null device by a name of its own.
bool leads_to_closed_standard_output(const std::string& name)
{
    struct stat entries[2];
    const bool known[2] = {lstat("/proc/self/fd/1", &entries[0]) == 0,
                           lstat("/proc/thread-self/fd/1", &entries[1]) == 0};
    std::string path = name;
    for (int hop = 0; hop <= 40; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return false;
        for (int i = 0; i < 2; ++i)
            if (known[i] && st.st_dev == entries[i].st_dev && st.st_ino == entries[i].st_ino)
                return true;
        std::string next;
        if (!follow_one_link(path, st, next))
            return false;
        path = next;
    }
    return false;
}

// Identity of a file by name, or of standard output for "-".
bool identity_of(const std::string& name, struct stat& st)
{
    return (name == "-" ? fstat(1, &st) : stat(name.c_str(), &st)) == 0;
}

}  // namespace

void start_process(const char* program)
{
    programName = program;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            closedAtStart[fd] = true;
            int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
    signal(SIGPIPE, SIG_IGN);
    // Past a file-size limit a write fails and the run says so, as on a full disk: the signal
    // would end the process with its temporary left behind.
    signal(SIGXFSZ, SIG_IGN);
    for (int sig : CLEANUP_SIGNALS) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;  // a signal ignored by whoever started the process stays ignored
        struct sigaction handler;
        std::memset(&handler, 0, sizeof handler);
        handler.sa_handler = on_signal;
        sigemptyset(&handler.sa_mask);
        sigaction(sig, &handler, nullptr);
    }
    const mode_t mask = umask(0);
    umask(mask);
    newFileMode = 0666 & ~mask;
}

void remove_temporary()
{
    SignalsHeld held;
    if (tempActive != 0)
        unlinkat(tempFolderForSignal, tempForSignal, 0);
    tempActive = 0;
}

bool open_input(const std::string& name, InputFile& in)
{
    in = InputFile{};
    if (name == "-") {
        if (closedAtStart[0])
            return false;  // standard input was closed: only the null device stands there
        in.stream = stdin;
        in.standard = true;
    } else {
        in.stream = std::fopen(name.c_str(), "rb");
        if (in.stream == nullptr)
            return false;
    }
    struct stat st;
    if (fstat(fileno(in.stream), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        in.regular = S_ISREG(st.st_mode);
        in.folder = !in.regular;
        in.size = in.regular ? static_cast<std::uint64_t>(st.st_size) : 0;
        in.device = static_cast<std::uint64_t>(st.st_dev);
        in.inode = static_cast<std::uint64_t>(st.st_ino);
    }
    return true;
}

bool is_standard_output(const std::string& name)
{
    if (name == "-")
        return true;
    if (name.empty())
        return false;
    if (closedAtStart[1])
        return leads_to_closed_standard_output(name);
    struct stat file;
    struct stat standard;
    return stat(name.c_str(), &file) == 0 && fstat(1, &standard) == 0 &&
           file.st_dev == standard.st_dev && file.st_ino == standard.st_ino;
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
    if (name.empty())
        return OUTPUT_CANNOT_CREATE;
    struct stat st;
    if (stat(name.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode))
            return OUTPUT_CANNOT_CREATE;
        if (!S_ISREG(st.st_mode)) {
            // A device or a FIFO is written in place by its own name, whatever links lead to
            // it, and opened only when the run has succeeded.
            out.kind = OUTPUT_IN_PLACE;
            out.target = name;
            out.exists = true;
            return can_access(name, W_OK) ? OUTPUT_OK : OUTPUT_CANNOT_CREATE;
        }
        if (!follow_links(name, out.target))
            return OUTPUT_CANNOT_CREATE;
        struct stat file;
        if (stat(out.target.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || locked(out.target))
            return OUTPUT_CANNOT_CREATE;
        return prepare_existing_output(file, force, out);
    }
    if (errno != ENOENT)
        return OUTPUT_CANNOT_CREATE;  // a loop of links, a folder that cannot be searched
    // A new file, perhaps at the end of a link that leads nowhere yet.
    if (!follow_links(name, out.target))
        return OUTPUT_CANNOT_CREATE;
    out.kind = OUTPUT_REPLACE;
    out.mode = static_cast<std::uint32_t>(newFileMode);
    return replaceable(out.target, nullptr) ? OUTPUT_OK : OUTPUT_CANNOT_CREATE;
}

bool same_file(const InputFile& in, const std::string& outputName)
{
    if (!in.regular && !in.folder)
        return false;
    struct stat st;
    if (!identity_of(outputName, st))
        return false;
    const bool kindFits = in.regular ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
    return kindFits && static_cast<std::uint64_t>(st.st_dev) == in.device &&
           static_cast<std::uint64_t>(st.st_ino) == in.inode;
}

bool output_is_terminal(const OutputFile& out)
{
    if (out.kind == OUTPUT_STANDARD)
        return isatty(1) != 0;
    return out.fd >= 0 && isatty(out.fd) != 0;
}

OutputStatus begin_output(OutputFile& out)
{
    if (out.kind == OUTPUT_STANDARD) {
        out.stream = stdout;
        return OUTPUT_OK;
    }
    if (out.kind == OUTPUT_IN_PLACE) {
        out.fd = open(out.target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    } else {
        out.folder = temporary_folder(out.target);
        const std::string prefix = out.folder == AT_FDCWD ? folder_of(out.target) + "/" : "";
        for (int attempt = 0; out.folder != -1 && attempt < 100 && out.fd < 0; ++attempt) {
            std::string name = prefix + temp_name(out.target);
            if (name.size() >= sizeof tempForSignal)
                break;  // no such name fits
            SignalsHeld held;
            out.fd =
                openat(out.folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (out.fd >= 0) {
                // Nothing that can fail once the file exists: a copy, and a move of the name.
                std::memcpy(tempForSignal, name.c_str(), name.size() + 1);
                tempFolderForSignal = out.folder;
                tempActive = 1;
                out.tempPath = prefix.empty() ? folder_of(out.target) + "/" + name : name;
                out.tempName = std::move(name);
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    if (out.fd < 0) {
        forget_temporary(out);
        return OUTPUT_CANNOT_CREATE;
    }
    out.stream = fdopen(out.fd, "wb");
    if (out.stream == nullptr) {
        close(out.fd);
        out.fd = -1;
        forget_temporary(out);
        return OUTPUT_CANNOT_CREATE;
    }
    return OUTPUT_OK;
}

bool settle_temporary(OutputFile& out)
{
    // On disk before the rename, so that a power loss cannot leave an empty output; the former
    // owner where the process may keep it, then the mode, then the attributes.
    if (fsync(out.fd) != 0)
        return false;
    if (out.exists &&
        fchown(out.fd, static_cast<uid_t>(out.owner), static_cast<gid_t>(out.group)) != 0)
        (void)!fchown(out.fd, static_cast<uid_t>(-1), static_cast<gid_t>(out.group));
    return fchmod(out.fd, static_cast<mode_t>(out.mode)) == 0 && give_attributes(out);
}

bool rename_temporary(OutputFile& out)
{
    {
        SignalsHeld held;
        const std::string name = out.folder == AT_FDCWD ? out.target : base_of(out.target);
        if (renameat(out.folder, out.tempName.c_str(), out.folder, name.c_str()) != 0)
            return false;
        tempActive = 0;
        out.tempPath.clear();
        out.tempName.clear();
    }
    const std::string here = out.folder == AT_FDCWD ? folder_of(out.target) : ".";
    const int folder = openat(out.folder, here.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);  // the rename itself on disk; a folder that cannot be synced is no failure
        close(folder);
    }
    forget_temporary(out);
    return true;
}

void forget_temporary(OutputFile& out)
{
    SignalsHeld held;
    if (!out.tempName.empty())
        unlinkat(out.folder, out.tempName.c_str(), 0);
    tempActive = 0;
    out.tempPath.clear();
    out.tempName.clear();
    if (out.folder >= 0)
        close(out.folder);
    out.folder = -1;
}

bool write_to_handle(std::FILE* stream, const unsigned char* data, std::size_t size)
{
    return write_all(fileno(stream), data, size);
}
