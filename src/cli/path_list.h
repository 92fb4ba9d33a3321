// A list of document paths handed to vers-check in a file or on standard
// input (--files-from), one path a line or, with -0, NUL-separated as
// `find -print0` writes them.
#pragma once

#include <string>
#include <vector>

namespace vers::cli {

// The paths read from descriptor fd to its end, split at separator. Empty
// entries (a blank line, the separator that ends the last path) are no
// paths. A read failure raises InOutError naming `name`.
std::vector<std::string> read_path_list(int fd, char separator, const std::string& name);

// The same from the file at path.
std::vector<std::string> read_path_list_file(const std::string& path, char separator);

}  // namespace vers::cli
