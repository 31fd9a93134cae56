// Naming of the macro file read and the text file written by mirvane.
#include "mirvane_naming.h"

#include "file_names.h"

std::string mac_name_from_input(const std::string& input)
{
    return with_default_extension(input, ".MAC");
}

std::string txt_name_from_input(const std::string& input)
{
    return cut_at_first_dot(input, ".TXT");
}
