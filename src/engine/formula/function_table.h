// The functions vers computes, each with its number of arguments and its
// code, grouped by kind in the functions_*.cpp files.
#pragma once

#include <cstdint>

#include "engine/formula/call.h"
#include "engine/formula/function_id.h"

namespace vers::engine::formula {

// max_args of a function that takes any number of arguments.
constexpr uint8_t kManyArgs = 255;

struct FunctionEntry {
  FunctionId id = FunctionId::Unknown;
  uint8_t min_args = 0;
  uint8_t max_args = 0;
  // Takes single values only: over array arguments (in array formulas and
  // SUMPRODUCT) it is computed for each element.
  bool elementwise = false;
  Operand (*run)(Call&) = nullptr;
};

// Each group's functions, listed in its own file.
std::span<const FunctionEntry> logical_functions();
std::span<const FunctionEntry> math_functions();
std::span<const FunctionEntry> aggregate_functions();
std::span<const FunctionEntry> criteria_functions();
std::span<const FunctionEntry> information_functions();
std::span<const FunctionEntry> text_functions();
std::span<const FunctionEntry> lookup_functions();

// Computes a call of the function the node names.
Operand call_function(Interpreter& interpreter, const Expression& e, const Node& n, const Position& at, Mode mode);

}  // namespace vers::engine::formula
