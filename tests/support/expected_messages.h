// Every fixed text the two programs print, as the tests expect it. Written out here on its own,
// not taken from the programs' message headers, so that a changed or mistyped text fails a test.
#pragma once

#include <string>

// The usage banners and version texts.
constexpr const char* TEXT_KASTREL_USAGE = "kastrel 1.0 macro compiler  written by its authors\n\n"
                                           "   usage: kastrel infile [outfile]\n\n";
constexpr const char* TEXT_MIRVANE_USAGE = "mirvane 1.0 macro renderer  written by its authors\n\n"
                                           "   usage: mirvane infile [outfile]\n\n";
constexpr const char* TEXT_KASTREL_VERSION =
    "kastrel 1.0\n"
    "Copyright (C) 2026 the kastrel authors\n"
    "License MIT: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
constexpr const char* TEXT_MIRVANE_VERSION =
    "mirvane 1.0\n"
    "Copyright (C) 2026 the mirvane authors\n"
    "License MIT: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// --help: the usage banner, the usage line, then one line for each option.
inline std::string text_kastrel_help()
{
    return std::string(TEXT_KASTREL_USAGE) +
           "Usage: kastrel [OPTION]... infile [outfile]\n"
           "  --check           compile and report, write no file\n"
           "  --code-page=CP    read a UTF-8 source, typed in code page CP (437, 850, 932)\n"
           "  --force           replace an output that is read-only or no system macro file\n"
           "  --help, -h        show this help\n"
           "  --lint            also warn of likely mistakes (implies --locate)\n"
           "  --list-keys       list every key name and its keystroke pair\n"
           "  --locate          begin each message with its file, line and column\n"
           "  --no-clobber, -n  never replace an existing file\n"
           "  --quiet, -q       leave out notes, lints and the reports a run goes on after\n"
           "  --strict          end the run at the first skipped character or key name\n"
           "  --version, -V     show the version\n";
}

inline std::string text_mirvane_help()
{
    return std::string(TEXT_MIRVANE_USAGE) +
           "Usage: mirvane [OPTION]... infile [outfile]\n"
           "  --code-page=CP    write the text in UTF-8, read from code page CP (437, 850, 932)\n"
           "  --dump            write an annotated listing of the file instead of the text\n"
           "  --force           replace an output that is read-only or a system macro file\n"
           "  --help, -h        show this help\n"
           "  --locate          begin each message with the name of its file\n"
           "  --no-clobber, -n  never replace an existing file\n"
           "  --quiet, -q       print no notes\n"
           "  --version, -V     show the version\n";
}

// The command-line messages of both programs, with the option or value as given.
inline std::string text_unknown_option(const std::string& option)
{
    return "unknown option " + option + "\n";
}

inline std::string text_needs_value(const std::string& option)
{
    return "option " + option + " needs a value\n";
}

inline std::string text_unknown_value(const std::string& value, const std::string& option)
{
    return "unknown value " + value + " for option " + option + "\n";
}

inline std::string text_ambiguous(const std::string& option)
{
    return "option " + option + " is ambiguous\n";
}

constexpr const char* TEXT_CHECK_ONE_FILE = "option --check takes one file name\n";

// Notes on standard error.
constexpr const char* TEXT_UTF8_NOTE = "kastrel: note: the source looks like UTF-8 text; "
                                       "--code-page=437, 850 or 932 reads it as such\n";
constexpr const char* TEXT_KASTREL_TERMINAL_NOTE =
    "kastrel: note: standard output is a terminal; name an output file or redirect it\n";

// A located file message: the name of the file it is about, then "error: ".
inline std::string located_error(const std::string& name, const std::string& message)
{
    return name + ": error: " + message;
}

constexpr const char* TEXT_NO_MEMORY = "not enough memory\n";

// The file messages of both programs.
constexpr const char* TEXT_NOT_FOUND = "read file not be found\n";
constexpr const char* TEXT_CANNOT_READ = "read file cannot be read\n";
constexpr const char* TEXT_CANNOT_CREATE = "write file cannot be created\n";
constexpr const char* TEXT_CANNOT_WRITE = "write file cannot be written\n";
constexpr const char* TEXT_SAME_FILE = "read file and write file are the same\n";
constexpr const char* TEXT_EXISTS = "write file exists\n";
constexpr const char* TEXT_NOT_MACRO_OUTPUT = "write file is not system macro file\n";
constexpr const char* TEXT_MACRO_OUTPUT = "write file is system macro file\n";
constexpr const char* TEXT_KASTREL_STDOUT_FAILED =
    "kastrel: error: standard output cannot be written\n";
constexpr const char* TEXT_MIRVANE_STDOUT_FAILED =
    "mirvane: error: standard output cannot be written\n";

// kastrel's run-ending diagnostics.
constexpr const char* TEXT_COMMENT_TOO_LONG = "comment out is over 80 characters\n";
constexpr const char* TEXT_TITLE_NOT_CLOSED = "title is not closed by \"\n";
constexpr const char* TEXT_TITLE_TOO_LONG = "title is over 55 characters\n";
constexpr const char* TEXT_NOT_ASSIGNED = "Fn+F? key is not correctly assigned\n";
constexpr const char* TEXT_KEY_TOO_LONG = "key name is over 20 characters\n";
constexpr const char* TEXT_KEY_NOT_CLOSED = "key name is not closed by }\n";
constexpr const char* TEXT_CHAIN_TOO_LONG = "chained file name is over 40 characters\n";
constexpr const char* TEXT_CHAIN_NOT_CLOSED = "chained file name is not closed by >\n";
constexpr const char* TEXT_BODY_TOO_LONG = "command is over 255\n";

// kastrel's messages for a UTF-8 source, with a code page.
constexpr const char* TEXT_NOT_UTF8 = "source is not UTF-8\n";
inline std::string text_cannot_type(const std::string& codePoint, int codePage)
{
    return "character U+" + codePoint + " cannot be typed in code page " +
           std::to_string(codePage) + "\n";
}

// mirvane's message for a byte of the text that the code page has no character for.
inline std::string text_no_character(const std::string& hexByte, int codePage)
{
    return "byte 0x" + hexByte + " has no character in code page " + std::to_string(codePage) +
           "\n";
}

// mirvane's refusals of a file, which name the input as it was opened.
inline std::string text_not_macro_file(const std::string& name)
{
    return name + " : this is not system macro file\n";
}

inline std::string text_truncated(const std::string& name)
{
    return name + " : this system macro file is truncated\n";
}

// The same, located.
inline std::string text_not_macro_file_located(const std::string& name)
{
    return name + ": error: this is not system macro file\n";
}

inline std::string text_truncated_located(const std::string& name)
{
    return name + ": error: this system macro file is truncated\n";
}

// mirvane's note for a macro whose text cannot carry a double-byte first byte back.
inline std::string text_lead_note(int key)
{
    return "mirvane: note: Fn+F" + std::to_string(key) +
           " holds a double-byte first byte that the text cannot carry back\n";
}
