// The error values a formula computes to (#DIV/0!, #N/A, ...), as every
// spreadsheet format knows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vers::engine::formula {

enum class ErrorCode : uint8_t {
  Null,          // #NULL!   an intersection of areas that do not meet
  DivideByZero,  // #DIV/0!
  Value,         // #VALUE!  an operand of the wrong type
  Reference,     // #REF!    a reference to a cell that does not exist
  Name,          // #NAME?   an unknown name
  Number,        // #NUM!    a number out of range
  NotAvailable,  // #N/A
};

// The error's text as the spreadsheet shows it: "#DIV/0!".
std::string_view error_text(ErrorCode code);

// The error that text names (ASCII case ignored); nothing for any other text.
std::optional<ErrorCode> error_from_text(std::string_view text);

// The codes BIFF stores error values with (0x07 is #DIV/0!); nothing for a
// code BIFF does not define.
uint8_t biff_error_code(ErrorCode code);
std::optional<ErrorCode> error_from_biff(uint8_t code);

}  // namespace vers::engine::formula
