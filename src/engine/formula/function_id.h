// The functions vers computes. A call of any other function is kept in the
// expression tree by its name (FunctionId::Unknown) and its result is "not
// computed".
#pragma once

#include <cstdint>
#include <string_view>

namespace vers::engine::formula {

enum class FunctionId : uint8_t {
  Unknown,
  Abs, And, Average, AverageIf, AverageIfs, Choose, Column, Columns, Concat, Concatenate, Count, CountA,
  CountBlank, CountIf, CountIfs, Exact, False, Find, HLookup, If, IfError, IfNa, Index, Int, IsBlank, IsErr,
  IsError, IsLogical, IsNa, IsNonText, IsNumber, IsText, Left, Len, Lower, Match, Max, Mid, Min, Mod, N, Na,
  Not, Or, Power, Product, Rept, Right, Round, RoundDown, RoundUp, Row, Rows, Search, Sign, Sqrt, Substitute,
  Sum, SumIf, SumIfs, SumProduct, SumSq, Trim, True, Trunc, Upper, Value, VLookup,
};

// The function a name written in a formula stands for: ASCII case and the
// prefixes files put before newer functions ("_xlfn.", "_xlws.",
// "COM.MICROSOFT.", "ODF.") ignored. Unknown for any other name.
FunctionId function_by_name(std::string_view name);

// The name without the prefixes function_by_name ignores, for messages.
std::string_view plain_function_name(std::string_view name);

}  // namespace vers::engine::formula
