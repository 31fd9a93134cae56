// print_message, the one fixed-length rule of what a run prints.
#include "print.h"

void print_message(Printed& printed, const char* text)
{
    std::size_t length = 0;
    while (length < PRINT_MESSAGE_LIMIT && text[length] != '\0')
        ++length;
    print_bytes(printed, text, length);
}
