// Temporary folders that remove themselves, and the file helpers of the tests.
#pragma once

#include <map>
#include <string>

// A new empty folder under the system's temporary folder. It is removed with everything in it
// when the object goes, so also when a failed assertion ends a test early.
struct TempFolder {
    std::string path;

    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The path of name inside the folder.
    std::string file(const std::string& name) const { return path + "/" + name; }
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// Every entry directly in a folder, by name: a regular file with its bytes, anything else as
// "<not a regular file>".
using Files = std::map<std::string, std::string>;
Files folder_files(const std::string& folder);
