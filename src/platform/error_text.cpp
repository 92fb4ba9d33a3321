/*
 * Adds a full stop, where needed, to the first line of a failure's text.
 */
#include "platform/error_text.h"

#include <algorithm>

namespace vers::platform {

std::string error_box_text(std::string_view failure_text) {
  // LF followed by CR marks the break; without one the whole text is the first line.
  const size_t first_line_end = std::min(failure_text.find("\n\r"), failure_text.size());
  std::string text(failure_text.substr(0, first_line_end));
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  text += failure_text.substr(first_line_end);
  return text;
}

}  // namespace vers::platform
