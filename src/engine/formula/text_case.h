// Upper and lower case of UTF-8 text for UPPER and LOWER: Latin, Latin-1 and
// Cyrillic letters, as the engine folds case elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace vers::engine::formula {

std::string to_upper_case(std::string_view utf8);
std::string to_lower_case(std::string_view utf8);

}  // namespace vers::engine::formula
