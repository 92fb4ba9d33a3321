// Excel's built-in functions by the number BIFF formula tokens call them
// with, and how many arguments each takes: a token of a function with a
// fixed count (tFunc) does not say how many it pops.
#pragma once

#include <cstdint>
#include <string_view>

namespace vers::engine::formula {

struct BiffFunction {
  uint16_t number;
  std::string_view name;
  uint8_t min_args;
  uint8_t max_args;  // equal to min_args for a fixed count
};

// The function with that number; nullptr when BIFF defines none.
const BiffFunction* biff_function(uint16_t number);

// The number tFuncVar calls a function by whose name its first argument gives
// (add-ins, and Excel 2007's functions in BIFF8: "_xlfn.IFERROR").
constexpr uint16_t kBiffNamedFunction = 255;

}  // namespace vers::engine::formula
