// Naming of the system macro file written by kastrel.
#include "kastrel_naming.h"

#include "file_names.h"

std::string mac_name_from_source(const std::string& source)
{
    return cut_at_first_dot(source, ".MAC");
}

std::string mac_name_from_output(const std::string& output)
{
    return with_default_extension(output, ".MAC");
}
