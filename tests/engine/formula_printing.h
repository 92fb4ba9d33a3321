// Lets GoogleTest print formula values in its failure messages.
#pragma once

#include <ostream>

#include "engine/formula/formula_value.h"

namespace vers::engine::formula {

inline void PrintTo(const FormulaValue& v, std::ostream* os) { *os << describe(v); }

}  // namespace vers::engine::formula
