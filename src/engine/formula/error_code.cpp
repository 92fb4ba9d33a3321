/*
 * Maps each error value to its displayed text and its BIFF code through one table, indexed by the
 * enum for the forward lookups and scanned in order for the reverse ones.
 */
#include "engine/formula/error_code.h"

#include <array>

#include "engine/formula/ascii_text.h"

namespace vers::engine::formula {
namespace {

struct ErrorInfo {
  ErrorCode code;
  std::string_view text;
  uint8_t biff;
};

// The rows must stay in ErrorCode's order, because error_text and biff_error_code index this table
// by the enum's value.
constexpr std::array<ErrorInfo, 7> kErrors{{
    {ErrorCode::Null, "#NULL!", 0x00},
    {ErrorCode::DivideByZero, "#DIV/0!", 0x07},
    {ErrorCode::Value, "#VALUE!", 0x0F},
    {ErrorCode::Reference, "#REF!", 0x17},
    {ErrorCode::Name, "#NAME?", 0x1D},
    {ErrorCode::Number, "#NUM!", 0x24},
    {ErrorCode::NotAvailable, "#N/A", 0x2A},
}};

}  // namespace

std::string_view error_text(ErrorCode code) { return kErrors[size_t(code)].text; }

std::optional<ErrorCode> error_from_text(std::string_view text) {
  for (const ErrorInfo& e : kErrors)
    if (equal_ascii_ignoring_case(e.text, text)) return e.code;
  return std::nullopt;
}

uint8_t biff_error_code(ErrorCode code) { return kErrors[size_t(code)].biff; }

std::optional<ErrorCode> error_from_biff(uint8_t code) {
  for (const ErrorInfo& e : kErrors)
    if (e.biff == code) return e.code;
  return std::nullopt;
}

}  // namespace vers::engine::formula
