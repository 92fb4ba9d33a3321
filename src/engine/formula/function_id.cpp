/*
 * Resolves a function name, as a file writes it, to a FunctionId. plain_function_name strips any
 * run of the known prefixes, ignoring ASCII case. function_by_name then scans the table of
 * supported names, also ignoring case, and gives FunctionId::Unknown when none matches.
 */
#include "engine/formula/function_id.h"

#include <array>

#include "engine/formula/ascii_text.h"

namespace vers::engine::formula {
namespace {

// Pairs an id with its name as written without any prefix.
struct Named {
  FunctionId id;
  std::string_view name;
};

// Names are stored in upper case without prefixes, and a function is recognized only if it has a
// row here. The scan is linear and the first match wins, so each name should appear once.
constexpr std::array kFunctions{
    Named{FunctionId::Abs, "ABS"},
    Named{FunctionId::And, "AND"},
    Named{FunctionId::Average, "AVERAGE"},
    Named{FunctionId::AverageIf, "AVERAGEIF"},
    Named{FunctionId::AverageIfs, "AVERAGEIFS"},
    Named{FunctionId::Choose, "CHOOSE"},
    Named{FunctionId::Column, "COLUMN"},
    Named{FunctionId::Columns, "COLUMNS"},
    Named{FunctionId::Concat, "CONCAT"},
    Named{FunctionId::Concatenate, "CONCATENATE"},
    Named{FunctionId::Count, "COUNT"},
    Named{FunctionId::CountA, "COUNTA"},
    Named{FunctionId::CountBlank, "COUNTBLANK"},
    Named{FunctionId::CountIf, "COUNTIF"},
    Named{FunctionId::CountIfs, "COUNTIFS"},
    Named{FunctionId::Exact, "EXACT"},
    Named{FunctionId::False, "FALSE"},
    Named{FunctionId::Find, "FIND"},
    Named{FunctionId::HLookup, "HLOOKUP"},
    Named{FunctionId::If, "IF"},
    Named{FunctionId::IfError, "IFERROR"},
    Named{FunctionId::IfNa, "IFNA"},
    Named{FunctionId::Index, "INDEX"},
    Named{FunctionId::Int, "INT"},
    Named{FunctionId::IsBlank, "ISBLANK"},
    Named{FunctionId::IsErr, "ISERR"},
    Named{FunctionId::IsError, "ISERROR"},
    Named{FunctionId::IsLogical, "ISLOGICAL"},
    Named{FunctionId::IsNa, "ISNA"},
    Named{FunctionId::IsNonText, "ISNONTEXT"},
    Named{FunctionId::IsNumber, "ISNUMBER"},
    Named{FunctionId::IsText, "ISTEXT"},
    Named{FunctionId::Left, "LEFT"},
    Named{FunctionId::Len, "LEN"},
    Named{FunctionId::Lower, "LOWER"},
    Named{FunctionId::Match, "MATCH"},
    Named{FunctionId::Max, "MAX"},
    Named{FunctionId::Mid, "MID"},
    Named{FunctionId::Min, "MIN"},
    Named{FunctionId::Mod, "MOD"},
    Named{FunctionId::N, "N"},
    Named{FunctionId::Na, "NA"},
    Named{FunctionId::Not, "NOT"},
    Named{FunctionId::Or, "OR"},
    Named{FunctionId::Power, "POWER"},
    Named{FunctionId::Product, "PRODUCT"},
    Named{FunctionId::Rept, "REPT"},
    Named{FunctionId::Right, "RIGHT"},
    Named{FunctionId::Round, "ROUND"},
    Named{FunctionId::RoundDown, "ROUNDDOWN"},
    Named{FunctionId::RoundUp, "ROUNDUP"},
    Named{FunctionId::Row, "ROW"},
    Named{FunctionId::Rows, "ROWS"},
    Named{FunctionId::Search, "SEARCH"},
    Named{FunctionId::Sign, "SIGN"},
    Named{FunctionId::Sqrt, "SQRT"},
    Named{FunctionId::Substitute, "SUBSTITUTE"},
    Named{FunctionId::Sum, "SUM"},
    Named{FunctionId::SumIf, "SUMIF"},
    Named{FunctionId::SumIfs, "SUMIFS"},
    Named{FunctionId::SumProduct, "SUMPRODUCT"},
    Named{FunctionId::SumSq, "SUMSQ"},
    Named{FunctionId::Trim, "TRIM"},
    Named{FunctionId::True, "TRUE"},
    Named{FunctionId::Trunc, "TRUNC"},
    Named{FunctionId::Upper, "UPPER"},
    Named{FunctionId::Value, "VALUE"},
    Named{FunctionId::VLookup, "VLOOKUP"},
};

// Prefixes that files put before the names of newer functions ("ODF." is
// Gnumeric's, for its variants that follow OpenDocument's definition).
constexpr std::array<std::string_view, 5> kPrefixes{"_xlfn.", "_xlws.", "COM.MICROSOFT.", "ORG.OPENOFFICE.", "ODF."};

// ASCII case is ignored, so "_XLFN." matches "_xlfn."; a text shorter than the prefix never
// matches.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal_ascii_ignoring_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string_view plain_function_name(std::string_view name) {
  // Loops until a full pass strips nothing, so stacked prefixes in any order go too.
  // "_xlfn._xlws.SORT" loses both prefixes in one pass, since they occur in the table's order.
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (std::string_view prefix : kPrefixes) {
      if (starts_with_ignoring_case(name, prefix)) {
        name.remove_prefix(prefix.size());
        stripped = true;
      }
    }
  }
  // The view points into the caller's text, so it stays valid only as long as that text does.
  return name;
}

FunctionId function_by_name(std::string_view name) {
  // For example, "_xlfn.concat" becomes "concat", which matches "CONCAT" and gives
  // FunctionId::Concat.
  name = plain_function_name(name);
  for (const Named& f : kFunctions)
    if (equal_ascii_ignoring_case(f.name, name)) return f.id;
  // Also returned for an empty name, or for one that was nothing but prefixes.
  return FunctionId::Unknown;
}

}  // namespace vers::engine::formula
