// A failure as the command line prints it on standard error: the error
// box's text (a full stop after the first line), its lines broken by a
// plain line feed, and the paths in it printable.
#pragma once

#include <exception>
#include <string>

namespace vers::cli {

// The lines of the message, each ended by '\n'.
std::string failure_message(const std::exception& failure);

}  // namespace vers::cli
