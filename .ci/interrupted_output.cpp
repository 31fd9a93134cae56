// For the Windows checks: an output interrupted while its temporary exists. Built with the
// Windows file functions of the programs, it replaces target.MAC: it writes part of the bytes,
// prints the temporary's name on standard error and then waits for a byte on standard input,
// during which the check sends it Ctrl+C. The temporary must then be gone, target.MAC as it
// was, and the exit status that of an interrupted program.
#include <cstdio>

#include "file_io.h"

int wmain(int, wchar_t**)
{
    start_process("check");
    OutputFile out;
    if (prepare_output("target.MAC", false, out) != OUTPUT_OK || begin_output(out) != OUTPUT_OK)
        return 3;
    const unsigned char part[] = {'S', 'M', 0x0B, 0x0E};
    if (!write_output(out, part, sizeof part) || std::fflush(out.stream) != 0)
        return 4;
    std::fprintf(stderr, "%s\n", out.tempPath.c_str());
    std::fgetc(stdin);
    return end_output(out, true) == OUTPUT_OK ? 0 : 5;
}
