// Writes realistic macro sources for the benchmarks and prints how many "skipped" reports
// the compiler gives for each.
//
//   make_source --list               the kinds, one a line: name, "valid" or "reports", how
//                                    it is read ("-" as bytes, or the code pages), summary
//   make_source KIND BYTES FILE      definitions of that kind until BYTES are written
//   make_source largest-typed FILE   the source of the largest file, typed characters
//   make_source largest-keys FILE    the source of the largest file, named keys
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "source_kinds.h"

namespace {

const char* const USAGE = "usage: make_source --list | make_source KIND BYTES FILE |\n"
                          "       make_source largest-typed FILE | make_source largest-keys FILE\n";

bool write_text(const char* path, const std::string& text)
{
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Writes the source and prints its report count; 1 when the file cannot be written.
int put_source(const char* path, const GeneratedSource& source)
{
    if (!write_text(path, source.text)) {
        std::fprintf(stderr, "make_source: %s cannot be written\n", path);
        return 1;
    }
    std::printf("%zu\n", source.reports);
    return 0;
}

bool read_size(const char* text, std::size_t& size)
{
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || text[0] == '-')
        return false;
    size = static_cast<std::size_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const SourceKind& kind : source_kinds)
            std::printf("%s %s %s %s\n", kind.name, kind.reports ? "reports" : "valid",
                        kind.codePages, kind.summary);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "largest-typed") == 0)
        return put_source(argv[2], largest_typed_source());
    if (argc == 3 && std::strcmp(argv[1], "largest-keys") == 0)
        return put_source(argv[2], largest_keys_source());
    std::size_t size = 0;
    if (argc == 4 && read_size(argv[2], size)) {
        SourceKindId kind = find_source_kind(argv[1]);
        if (kind != SOURCE_KIND_COUNT)
            return put_source(argv[3], make_kind_source(kind, size));
    }
    std::fputs(USAGE, stderr);
    return 2;
}
