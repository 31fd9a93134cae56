// File naming rules shared by both programs.
#include "file_names.h"

// Builds file names by editing text alone; a name without a dot is kept whole.
std::string cut_at_first_dot(const std::string& name, const char* extension)
{
    return name.substr(0, name.find('.')) + extension;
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
