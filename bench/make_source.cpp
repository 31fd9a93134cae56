// Writes realistic macro sources for the benchmarks: the source of the largest file, or a
// long source of many definitions of a given size.
//
//   make_source largest FILE      ten 55-character titles and ten 510-byte bodies
//   make_source long BYTES FILE   definitions over all ten slots until BYTES are written
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const WORDS[] = {"meeting", "notes",   "invoice", "report", "Monday", "agenda",
                             "budget",  "project", "summary", "phone",  "call",   "review"};
const char* const KEYS[] = {"{ENTER}", "{TAB}", "{Home}", "{End}", "{F2}", "{Esc}", "{DATE}"};

unsigned next_random(unsigned& state)
{
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

// One body of about `target` body bytes: words, key names, merged Shift keys, the Alt tap and
// now and then a chain call, broken into lines.
std::string body_text(unsigned& state, std::size_t target)
{
    std::string text;
    std::size_t bytes = 0;
    while (bytes + 14 < target) {
        unsigned pick = next_random(state) % 10;
        if (pick < 6) {
            const char* word = WORDS[next_random(state) % 12];
            text += word;
            text += ' ';
            bytes += 2 * (std::strlen(word) + 1);
        } else if (pick < 8) {
            text += KEYS[next_random(state) % 7];
            bytes += 2;
        } else if (pick == 8) {
            text += "{Shift+Up}{Shift+Down}";
            bytes += 8;
        } else {
            text += "{Alt}f";
            bytes += 6;
        }
        if (next_random(state) % 8 == 0)
            text += "\r\n";
    }
    if (next_random(state) % 4 == 0)
        text += "{<NEXT.MAC>Fn+F2}";
    return text;
}

bool write_text(const char* path, const std::string& text)
{
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::string largest_source()
{
    std::string text = "; Ten full macros: 55-character titles, 510-byte bodies.\r\n";
    for (int slot = 1; slot <= 10; ++slot) {
        std::string title = "Macro " + std::to_string(slot) + " with a title of the longest length";
        title.resize(55, '.');
        text += "{Fn+F" + std::to_string(slot) + "}=\"" + title + "\",\r\n";
        // 255 two-byte items: words, spaces and a line end key now and then.
        std::string items;
        int count = 0;
        while (count < 255) {
            if (count % 40 == 39) {
                items += "{ENTER}\r\n";
            } else {
                items += "abcdefghij klmnopqrstuvwxyz ,.0123456789"[count % 40];
            }
            ++count;
        }
        text += items + "\r\n";
    }
    return text;
}

std::string long_source(std::size_t size)
{
    std::string text;
    text.reserve(size + 1024);
    unsigned state = 12345;
    unsigned definition = 0;
    while (text.size() < size) {
        unsigned slot = definition % 10 + 1;
        text += "; definition " + std::to_string(definition) + " of a long macro library\r\n";
        text += "{Fn+F" + std::to_string(slot) + "}=\"Work macro " + std::to_string(definition) +
                "\",\r\n";
        text += body_text(state, 200 + next_random(state) % 300);
        text += "\r\n\r\n";
        ++definition;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "largest") == 0)
        return write_text(argv[2], largest_source()) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "long") == 0)
        return write_text(argv[3], long_source(std::strtoul(argv[2], nullptr, 10))) ? 0 : 1;
    std::fputs("usage: make_source largest FILE | make_source long BYTES FILE\n", stderr);
    return 2;
}
