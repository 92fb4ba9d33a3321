// One expression tree for the formulas of every format: the text of Office
// Open XML and OpenDocument cells and BIFF's token arrays all parse into it,
// and the evaluator reads only it. Nodes are stored children first, in one
// array, and name their children by index, so a tree is cheap to copy and
// to move (shared formulas).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/a1_point.h"
#include "engine/formula/error_code.h"
#include "engine/formula/function_id.h"

namespace vers::engine::formula {

// A whole column written in a formula (A:A) spans the 1,048,576 rows of
// Excel's and LibreOffice's sheets; a computation reads only the used ones.
constexpr uint32_t kWholeColumnRows = 1u << 20;

// Bounds every parser keeps to: no spreadsheet writes formulas near them
// (Excel's own limits are 8,192 characters and 64 nested functions).
constexpr size_t kMaxFormulaLength = size_t(1) << 16;
constexpr size_t kMaxNesting = 200;

// The sheets a reference or a name belongs to.
struct SheetSpan {
  enum class Kind : uint8_t {
    Own,            // none written: the formula's own sheet (for a name: its scope, then the workbook)
    Sheets,         // sheets first..last of this workbook (one sheet: first == last)
    OtherWorkbook,  // a sheet of another workbook
    Missing,        // a sheet that was deleted, or that the workbook does not have (#REF!)
  };
  Kind kind = Kind::Own;
  uint32_t first = 0;
  uint32_t last = 0;

  static SheetSpan sheet(uint32_t index) { return {Kind::Sheets, index, index}; }
  friend bool operator==(const SheetSpan&, const SheetSpan&) = default;
};

// One corner of a reference, 0-based. The relative parts (no '$') move
// when the formula is copied to another cell.
struct CellPoint {
  uint32_t row = 0;
  uint32_t col = 0;
  bool row_relative = true;
  bool col_relative = true;
  friend bool operator==(const CellPoint&, const CellPoint&) = default;
};

// A cell (first == last) or an area; a whole column runs over every row.
struct Reference {
  SheetSpan sheets;
  CellPoint first;
  CellPoint last;
  friend bool operator==(const Reference&, const Reference&) = default;
};

enum class NodeKind : uint8_t {
  Number,
  Text,
  Boolean,
  Error,      // an error constant: #N/A
  Missing,    // an argument left out: IF(A1,,2)
  Reference,
  Name,       // a defined name
  Operator,
  Function,
  Array,      // an array constant {1,2;3,4}, its elements row by row
};

enum class Operator : uint8_t {
  // binary
  Add, Subtract, Multiply, Divide, Power, Concat,
  Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
  Range,      // A1:B2 between two references: the area that spans both
  Union,      // (A1,B2) or A1~B2: both
  Intersect,  // A1:B2 B1:C2 or A1:B2!B1:C2: the cells in both
  // unary
  Negate, Plus, Percent,
};

inline bool is_comparison(Operator op) { return op >= Operator::Equal && op <= Operator::GreaterEqual; }

struct Node {
  NodeKind kind = NodeKind::Missing;
  Operator op = Operator::Add;                 // Operator
  ErrorCode error = ErrorCode::Null;           // Error
  FunctionId function = FunctionId::Unknown;  // Function
  bool boolean = false;                        // Boolean
  uint16_t rows = 0;                           // Array
  uint16_t cols = 0;                           // Array
  uint32_t first_arg = 0;                      // Operator, Function, Array: children
  uint32_t arg_count = 0;
  uint32_t text = 0;                           // Text, Name, Function: its text
  double number = 0;                           // Number
  Reference ref;                               // Reference; Name: its sheet
};

class Expression {
 public:
  bool empty() const { return nodes_.empty(); }
  size_t size() const { return nodes_.size(); }
  const Node& root() const { return nodes_[root_]; }
  uint32_t root_index() const { return root_; }
  const Node& node(uint32_t index) const { return nodes_[index]; }
  // A node's children (operands, arguments, elements), as node indices.
  std::span<const uint32_t> args(const Node& n) const { return {args_.data() + n.first_arg, n.arg_count}; }
  // A Text node's text, a Name's name, a Function's name as written.
  const std::string& text(const Node& n) const { return texts_[n.text]; }

  // Building, children before their parent; the last node added is the root.
  uint32_t add_number(double v);
  uint32_t add_text(std::string v);
  uint32_t add_boolean(bool v);
  uint32_t add_error(ErrorCode code);
  uint32_t add_missing();
  uint32_t add_reference(const Reference& ref);
  uint32_t add_name(std::string name, SheetSpan sheets = {});
  uint32_t add_operator(Operator op, std::span<const uint32_t> operands);
  uint32_t add_function(std::string name, FunctionId id, std::span<const uint32_t> args);
  uint32_t add_array(uint16_t rows, uint16_t cols, std::span<const uint32_t> elements);

  // The formula as it reads when copied rows down and cols right (either
  // may be negative): the relative parts of its references move; a
  // reference moved off the sheet becomes #REF!. Office Open XML's shared
  // formulas.
  Expression moved(int64_t rows, int64_t cols) const;

 private:
  uint32_t add(Node n);
  uint32_t add_children(Node n, std::span<const uint32_t> children);

  std::vector<Node> nodes_;
  std::vector<uint32_t> args_;
  std::vector<std::string> texts_;
  uint32_t root_ = 0;
};

// What parsing a formula gives: its tree, or why there is none (Russian).
struct ParsedFormula {
  Expression expression;
  std::string error;
  bool ok() const { return error.empty(); }
};

}  // namespace vers::engine::formula
