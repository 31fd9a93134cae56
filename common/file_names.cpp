// File naming rules shared by both programs.
#include "file_names.h"

namespace {

// Where the folder part of a path ends: after its last separator ('/', and on Windows also
// '\\' or a drive prefix "C:"), or 0 when it has none.
std::size_t folder_part_end(const std::string& name)
{
    for (std::size_t i = name.size(); i > 0; --i) {
        const char c = name[i - 1];
#ifdef _WIN32
        if (c == '\\' || c == '/')
            return i;
#else
        if (c == '/')
            return i;
#endif
    }
#ifdef _WIN32
    if (name.size() >= 2 && name[1] == ':')
        return 2;
#endif
    return 0;
}

}  // namespace

std::string cut_at_first_dot(const std::string& name, const char* extension)
{
    // The folder part is kept as given; a leading '.' of the last component is part of its name.
    const std::size_t start = folder_part_end(name);
    const std::size_t dot = start < name.size() ? name.find('.', start + 1) : std::string::npos;
    return name.substr(0, dot) + extension;
}

std::string with_default_extension(const std::string& name, const char* extension)
{
    std::string result = name;
    // "a." has no dot before its last character, so it becomes "a" plus extension.
    bool hasDot = !result.empty() && result.find('.') < result.size() - 1;
    if (!result.empty() && result.back() == '.')
        result.pop_back();
    if (!hasDot)
        result += extension;
    return result;
}
