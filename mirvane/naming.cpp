// Naming of the macro file read and the text file written by mirvane.
#include "naming.h"

std::string mac_name_from_input(const std::string& input)
{
    std::string name = input;
    bool hasDot = !name.empty() && name.find('.') < name.size() - 1;
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    if (!hasDot)
        name += ".MAC";
    return name;
}

std::string txt_name_from_input(const std::string& input)
{
    return input.substr(0, input.find('.')) + ".TXT";
}
