// Naming of the system macro file written by kastrel.
#include "naming.h"

std::string mac_name_from_source(const std::string& source)
{
    return source.substr(0, source.find('.')) + ".MAC";
}

std::string mac_name_from_output(const std::string& output)
{
    std::string name = output;
    bool hasDot = !name.empty() && name.find('.') < name.size() - 1;
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    if (!hasDot)
        name += ".MAC";
    return name;
}
