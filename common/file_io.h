// The files of a run: the input read whole, the output put in place only when everything is
// ready, and the process set-up that keeps both safe from odd streams and signals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Bytes read from a file, in a block from std::malloc, which a read of unknown length grows in
// place. They are not cleared before the read fills them.
struct FreeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

struct ByteBuffer {
    std::unique_ptr<unsigned char[], FreeBytes> bytes;
    std::size_t size = 0;

    const unsigned char* data() const { return bytes.get(); }
};

// Called first in main, with the program's name (which the names of temporaries carry): descriptors
// 0, 1 and 2 that are closed are opened on the null device (so no file the run opens can take their
// place), a reader that goes away does not kill the process, nor does a write past a file-size
// limit (it fails), and an interrupt, hang-up or termination removes a temporary before the
// process ends as the signal would.
void start_process(const char* program);

// Removes the temporary of the run, if one exists: for a run that ends without unwinding.
void remove_temporary();

// The input: a named file, or standard input for "-".
struct InputFile {
    std::FILE* stream = nullptr;
    bool standard = false;
    bool regular = false;      // a regular file: its size is known
    bool folder = false;       // a folder, which opens but cannot be read
    std::uint64_t size = 0;    // of a regular file
    std::uint64_t device = 0;  // identity of a regular file or a folder
    std::uint64_t inode = 0;
};

// Opens the input for reading; false when it cannot be opened ("-" when standard input was
// closed when the process started).
bool open_input(const std::string& name, InputFile& in);

// Reads at most limit bytes of the input (all of it with SIZE_MAX). False on a read error.
// more is true when the input goes on past what was read.
bool read_input(InputFile& in, std::size_t limit, ByteBuffer& bytes, bool& more);

// Reads the rest of the input without keeping it, counting its bytes, at most limit of them;
// more is true when the input goes on past them. False on a read error.
bool count_rest_of_input(InputFile& in, std::uint64_t limit, std::uint64_t& count, bool& more);

void close_input(InputFile& in);

enum OutputKind {
    OUTPUT_STANDARD,  // standard output, for "-"
    OUTPUT_REPLACE,   // a regular file, new or replaced through a temporary in its folder
    OUTPUT_IN_PLACE,  // a device, a FIFO, or a file that cannot be replaced but can be written
};

struct OutputFile {
    OutputKind kind = OUTPUT_REPLACE;
    std::string target;  // the file written: symbolic links followed for a replaced file
    bool exists = false;
    bool regular = false;     // an existing regular file (after following links)
    bool startRead = false;   // the process could read the start of that file
    std::string start;        // and its first two bytes (fewer in a shorter file)
    std::uint32_t mode = 0;   // the mode the file gets: the former one, or the new-file mode
    std::int64_t owner = -1;  // the former owner and group, kept where the process may
    std::int64_t group = -1;
    // Extended attributes of the former file that the new one gets (name, value), where the
    // system has them: its user attributes, and its access list, which must not be lost.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string tempPath;  // while the temporary exists
    std::string tempName;  // its name as opened from folder
    int folder = -1;       // where the temporary is named from: a folder's descriptor, or the
                           // working folder's (AT_FDCWD), while it exists
    std::FILE* stream = nullptr;  // while the output is being written
    int fd = -1;
};

enum OutputStatus {
    OUTPUT_OK,
    OUTPUT_CANNOT_CREATE,
    OUTPUT_CANNOT_WRITE,
};

// Decides how the output will be written, before any work is done, and opens nothing for
// writing: OUTPUT_CANNOT_CREATE when it can be neither replaced nor written in place (or is a
// folder, a socket, a loop of links, an empty name), or when it is a regular file the process
// may not write, unless force is set. "-", or a name of the very file that standard output
// is, is standard output, which cannot be created when it was closed when the process
// started. The start of an existing regular file is read when the process may.
OutputStatus prepare_output(const std::string& name, bool force, OutputFile& out);

// True when the name designates standard output: "-", or a name of the file, device or pipe
// that standard output is (a link to it, /dev/stdout, /proc/self/fd/1). When standard output
// was closed when the process started, only a name that leads to its descriptor counts, not
// the null device that stands in its place.
bool is_standard_output(const std::string& name);

// True when the output name designates the input itself (by identity, for a regular input
// file or a folder; "-" is standard output).
bool same_file(const InputFile& in, const std::string& outputName);

// True when standard output was closed when the process started (the null device stands in
// its place).
bool standard_output_closed_at_start();

// True when the output is a terminal.
bool output_is_terminal(const OutputFile& out);

// Opens the output for writing: creates the temporary (mode 0600, a name that says what it
// is), or opens the device, FIFO or file in place, or takes standard output.
OutputStatus begin_output(OutputFile& out);

// Writes bytes to an output that begin_output opened.
bool write_output(OutputFile& out, const unsigned char* data, std::size_t size);

// After the last write: flushes, syncs the temporary to disk, gives it the final mode, the
// former owner and attributes, and renames it onto the output name; or closes the file
// written in place. wrote is false when a write failed; the temporary is then removed, as it
// is when the rename fails, and the former output is left as it was.
OutputStatus end_output(OutputFile& out, bool wrote);

// All of it at once: begin, write, end.
OutputStatus commit_output(OutputFile& out, const unsigned char* data, std::size_t size);

// Removes the temporary, if there is one, and closes what is open.
void discard_output(OutputFile& out);

// Writes a text at once, without taking memory: for "not enough memory".
void write_unbuffered(std::FILE* stream, const char* text);

#ifdef _WIN32
// The wide arguments of wmain in UTF-8, as the run takes them on every system: argv[0] to
// argv[argc - 1], then a null pointer. They stay valid until the process ends.
char** utf8_arguments(int argc, wchar_t** argv);
#endif
