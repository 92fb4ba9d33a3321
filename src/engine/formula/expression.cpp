/*
 * Builds expression trees into flat arrays. Each add_ function fills a Node, stores any text in
 * texts_ and any children's indices in args_, then appends the node, which becomes the root. moved
 * copies the whole tree and changes only its Reference nodes.
 */
#include "engine/formula/expression.h"

namespace vers::engine::formula {

uint32_t Expression::add(Node n) {
  // Each added node becomes the root, so the caller must add the formula's top node last; an
  // earlier root is simply superseded.
  root_ = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back(n);
  return root_;
}

uint32_t Expression::add_children(Node n, std::span<const uint32_t> children) {
  // The children's indices go to the end of args_ as one contiguous run, which first_arg and
  // arg_count then address. For three children added when args_ already holds 5 entries, first_arg
  // is 5 and arg_count is 3.
  n.first_arg = static_cast<uint32_t>(args_.size());
  n.arg_count = static_cast<uint32_t>(children.size());
  args_.insert(args_.end(), children.begin(), children.end());
  return add(n);
}

uint32_t Expression::add_number(double v) {
  Node n;
  n.kind = NodeKind::Number;
  n.number = v;
  return add(n);
}

uint32_t Expression::add_text(std::string v) {
  Node n;
  n.kind = NodeKind::Text;
  n.text = static_cast<uint32_t>(texts_.size());
  texts_.push_back(std::move(v));
  return add(n);
}

uint32_t Expression::add_boolean(bool v) {
  Node n;
  n.kind = NodeKind::Boolean;
  n.boolean = v;
  return add(n);
}

uint32_t Expression::add_error(ErrorCode code) {
  Node n;
  n.kind = NodeKind::Error;
  n.error = code;
  return add(n);
}

// A default Node is of kind Missing.
uint32_t Expression::add_missing() { return add(Node{}); }

uint32_t Expression::add_reference(const Reference& ref) {
  Node n;
  n.kind = NodeKind::Reference;
  n.ref = ref;
  return add(n);
}

uint32_t Expression::add_name(std::string name, SheetSpan sheets) {
  Node n;
  n.kind = NodeKind::Name;
  n.ref.sheets = sheets;
  n.text = static_cast<uint32_t>(texts_.size());
  texts_.push_back(std::move(name));
  return add(n);
}

uint32_t Expression::add_operator(Operator op, std::span<const uint32_t> operands) {
  Node n;
  n.kind = NodeKind::Operator;
  n.op = op;
  return add_children(n, operands);
}

uint32_t Expression::add_function(std::string name, FunctionId id, std::span<const uint32_t> args) {
  Node n;
  n.kind = NodeKind::Function;
  n.function = id;
  n.text = static_cast<uint32_t>(texts_.size());
  texts_.push_back(std::move(name));
  return add_children(n, args);
}

uint32_t Expression::add_array(uint16_t rows, uint16_t cols, std::span<const uint32_t> elements) {
  Node n;
  n.kind = NodeKind::Array;
  n.rows = rows;
  n.cols = cols;
  return add_children(n, elements);
}

namespace {

// Moves one coordinate when it is relative; false when it leaves the sheet.
bool move_coordinate(uint32_t& value, bool relative, int64_t by, uint32_t limit) {
  // An absolute ('$') coordinate stays where it is. For a relative one, row 2 moved by -5 gives
  // -3, which is off the sheet, so the result is false.
  if (!relative) return true;
  const int64_t moved = int64_t(value) + by;
  if (moved < 0 || moved >= int64_t(limit)) return false;
  value = static_cast<uint32_t>(moved);
  return true;
}

bool move_point(CellPoint& p, int64_t rows, int64_t cols) {
  return move_coordinate(p.row, p.row_relative, rows, kMaxRows) &&
         move_coordinate(p.col, p.col_relative, cols, kMaxColumns);
}

}  // namespace

Expression Expression::moved(int64_t rows, int64_t cols) const {
  Expression out = *this;
  for (Node& n : out.nodes_) {
    if (n.kind != NodeKind::Reference) continue;
    // If either corner leaves the sheet, the node's kind becomes Error with #REF!, and the writer
    // then prints the error instead of the reference.
    if (!move_point(n.ref.first, rows, cols) || !move_point(n.ref.last, rows, cols)) {
      n.kind = NodeKind::Error;
      n.error = ErrorCode::Reference;
    }
  }
  return out;
}

}  // namespace vers::engine::formula
