// Text from outside (a file's path, a form code, a cell's value) as the
// command line prints it: a control character never reaches the terminal
// raw, and one line of output is always one line of data.
#pragma once

#include <string>
#include <string_view>

namespace vers::cli {

// Tab, line feed, carriage return and backslash become \t, \n, \r and \\;
// every other control character (C0, DEL, and C1 as its two UTF-8 bytes)
// and every byte that is not part of well-formed UTF-8 becomes \xHH. All
// else, Cyrillic included, stays as it is.
std::string printable(std::string_view text);

}  // namespace vers::cli
