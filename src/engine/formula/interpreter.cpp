/*
 * Computes formula results for cells and for standalone formulas by walking parsed expression
 * trees, with evaluate sending each node to reference, name, operation or call_function.
 * compute_cell and compute run their work inside with_deferrals: formula_cell throws a Deferral
 * when the depth passes kDeferDepth, the deeper cell is then computed from a shallow stack, and
 * the work is retried with finished cells served from the cells_ cache. in_progress_ holds cells
 * being computed and waiting_ holds cells that deferred, so reaching either again is reported as a
 * circular reference; names_in_progress_ does the same for defined names. Array formulas are
 * computed once per anchor and kept in arrays_, and evaluation steps and area reads are charged
 * against options_.max_work through spend.
 */
#include "engine/formula/interpreter.h"

#include <algorithm>
#include <cmath>

#include "engine/case_fold.h"
#include "engine/formula/approx.h"
#include "engine/formula/formula_text.h"
#include "engine/formula/function_table.h"
#include "engine/formula/value_rules.h"

namespace vers::engine::formula {
namespace {

// A cell whose formula is entered deeper than this is computed first, from
// the top, and the computation that needed it tried again: the stack stays
// shallow along chains of thousands of cells.
constexpr uint32_t kDeferDepth = 300;
// Deeper than this without entering a cell (names within names) is refused.
constexpr uint32_t kMaxDepth = 1000;
// Cells waiting for deeper ones; a chain needing more is refused.
constexpr size_t kMaxPending = 100000;

// Packs a cell into one key: the sheet from bit 40 up, the row in the 24 bits from bit 16, and the
// column in the low 16 bits. Sheet 1, row 2, column 3 gives (1<<40)|(2<<16)|3. position_of undoes
// this with the same masks, so a row must fit in 24 bits and a column in 16 to come back
// unchanged.
uint64_t cell_key(uint32_t sheet, uint32_t row, uint32_t col) {
  return (uint64_t(sheet) << 40) | (uint64_t(row) << 16) | col;
}

// The cell a key stands for.
Position position_of(uint64_t key) {
  return {uint32_t(key >> 40), uint32_t((key >> 16) & 0xFFFFFF), uint32_t(key & 0xFFFF)};
}

FormulaValue circular(const std::string& cell) { return FormulaValue::not_computed("циклическая ссылка в ячейке " + cell); }

// A formula's result as a cell holds it: a reference to an empty cell
// gives 0.
FormulaValue as_cell_result(FormulaValue v) { return v.is_empty() ? FormulaValue::number(0) : v; }

}  // namespace

// Raises depth_ for its scope and lowers it on every exit, exceptions included, so a Deferral
// unwinding through nested evaluate and formula_cell calls leaves depth_ as it found it.
class Interpreter::DepthGuard {
 public:
  explicit DepthGuard(uint32_t& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  uint32_t& depth_;
};

// Marks a name in progress while its formula is computed; unmarks it however
// the computation ends (a deferral unwinds through it).
class Interpreter::NameGuard {
 public:
  NameGuard(std::vector<std::string>& names, const std::string& name) : names_(names) { names_.push_back(name); }
  ~NameGuard() { names_.pop_back(); }
  NameGuard(const NameGuard&) = delete;
  NameGuard& operator=(const NameGuard&) = delete;

 private:
  std::vector<std::string>& names_;
};

// Keeps a cell's key in in_progress_ only while its computation runs. Because the erase also
// happens on unwinding, a cell whose computation was deferred is not taken for a loop when it is
// retried.
class Interpreter::ProgressGuard {
 public:
  ProgressGuard(std::unordered_set<uint64_t>& cells, uint64_t key) : cells_(cells), key_(key) { cells_.insert(key); }
  ~ProgressGuard() { cells_.erase(key_); }
  ProgressGuard(const ProgressGuard&) = delete;
  ProgressGuard& operator=(const ProgressGuard&) = delete;

 private:
  std::unordered_set<uint64_t>& cells_;
  uint64_t key_;
};

// ------------------------------------------------------------ the top level

// Runs work (the computation of `top`, when it is a cell's); a cell entered
// too deep is computed first and work run again. Each cell waiting so for a
// deeper one needs it: a computation that comes back to a waiting cell has
// gone round a loop.
template <typename Work>
FormulaValue Interpreter::with_deferrals(std::optional<uint64_t> top, Work work) {
  // Trace: computing A reaches depth > kDeferDepth at B, which throws; A goes into waiting_ and B
  // onto pending. B is computed next, and if it defers at C, B waits and C is pushed. Once C is
  // done and cached, B leaves waiting_ before its retry, and finally A's work runs again on top of
  // the cache.
  std::vector<uint64_t> pending;  // the cells to compute first, the last first
  waiting_.clear();
  for (;;) {
    try {
      if (pending.empty()) {
        // All pending cells are done, so nothing is waiting any more when the top work is retried.
        waiting_.clear();
        return work();
      }
      const uint64_t key = pending.back();
      const Position cell = position_of(key);
      formula_cell(key, source_.cell(cell.sheet, cell.row, cell.col));
      pending.pop_back();
      // The next cell to retry stops counting as waiting; otherwise formula_cell would call it
      // circular.
      if (!pending.empty()) waiting_.erase(pending.back());
    } catch (const Deferral& d) {
      if (pending.size() >= kMaxPending)
        return FormulaValue::not_computed("слишком длинная цепочка ячеек, ссылающихся друг на друга");
      // The cell that was being computed, or the top cell itself, now waits on d.cell. Reaching it
      // again before d.cell is done means the chain has gone round a loop.
      if (!pending.empty()) waiting_.insert(pending.back());
      else if (top) waiting_.insert(*top);
      pending.push_back(d.cell);
    }
  }
}

// Unlike cell_value, this never answers a formula cell from its saved result; a cell that holds no
// formula gives its saved content.
FormulaValue Interpreter::compute_cell(uint32_t sheet, uint32_t row, uint32_t col) {
  const uint64_t key = cell_key(sheet, row, col);
  return with_deferrals(key, [&] {
    const CellContent content = source_.cell(sheet, row, col);
    if (!content.formula) return content.saved;
    return formula_cell(key, content);
  });
}

// Computes a formula that belongs to no cell. top is empty, so a deferral from it marks no cell as
// waiting, and an empty expression gives the Value error.
FormulaValue Interpreter::compute(const Expression& formula, const Position& at) {
  return with_deferrals(std::nullopt, [&] {
    if (formula.empty()) return FormulaValue::error(ErrorCode::Value);
    return as_cell_result(single_value(evaluate(formula, formula.root_index(), at, Mode::Scalar), at));
  });
}

// -------------------------------------------------------------------- cells

FormulaValue Interpreter::cell_value(uint32_t sheet, uint32_t row, uint32_t col) {
  const uint64_t key = cell_key(sheet, row, col);
  // Order of lookup: the cache, then a plain value, then a non-empty saved result when
  // options_.use_saved_results is set, and only then a computation.
  if (const auto it = cells_.find(key); it != cells_.end()) return it->second;
  const CellContent content = source_.cell(sheet, row, col);
  if (!content.formula) return content.saved;
  if (options_.use_saved_results && !content.saved.is_empty()) return content.saved;
  return formula_cell(key, content);
}

FormulaValue Interpreter::formula_cell(uint64_t key, const CellContent& content) {
  if (const auto it = cells_.find(key); it != cells_.end()) return it->second;
  // in_progress_ catches a cell reached inside its own computation; waiting_ catches a deferred
  // cell reached again before the deeper cell it waits for is done.
  if (in_progress_.count(key) || waiting_.count(key)) return circular(cell_name(key));
  // Thrown before the guards are set up, so nothing has been marked that would need undoing.
  if (depth_ > kDeferDepth) throw Deferral{key};
  ProgressGuard progress(in_progress_, key);
  DepthGuard depth(depth_);
  const Position at = position_of(key);
  FormulaValue result;
  if (!content.formula->ok()) {
    result = not_parsed(key, content.formula->error);
  } else if (content.in_array) {
    const Position anchor{at.sheet, content.array_row, content.array_col};
    const Operand whole = array_formula(cell_key(at.sheet, content.array_row, content.array_col), *content.formula, anchor);
    if (whole.kind == Operand::Kind::Value) {
      result = whole.value;
    } else {
      Matrix m;
      if (auto failure = to_matrix(whole, m)) {
        result = *failure;
      } else {
        // a single row or column fills the whole range; past the array is #N/A
        const uint32_t r = m.rows() == 1 ? 0 : at.row - content.array_row;
        const uint32_t c = m.cols() == 1 ? 0 : at.col - content.array_col;
        result = r < m.rows() && c < m.cols() ? m.at(r, c) : FormulaValue::error(ErrorCode::NotAvailable);
      }
    }
  } else {
    const Expression& e = content.formula->expression;
    result = single_value(evaluate(e, e.root_index(), at, Mode::Scalar), at);
  }
  // An empty result becomes 0 and is cached, so every later read of the cell gets this value
  // without a recomputation.
  result = as_cell_result(std::move(result));
  cells_[key] = result;
  return result;
}

// Every cell of one array formula shares a single evaluation in Array mode at the anchor, cached
// in arrays_ under the anchor's key.
Operand Interpreter::array_formula(uint64_t anchor, const ParsedFormula& formula, const Position& at) {
  if (const auto it = arrays_.find(anchor); it != arrays_.end()) return it->second;
  const Expression& e = formula.expression;
  Operand whole = evaluate(e, e.root_index(), at, Mode::Array);
  arrays_[anchor] = whole;
  return whole;
}

FormulaValue Interpreter::not_parsed(uint64_t key, const std::string& error) {
  std::string reason = "формула в ячейке ";
  reason += cell_name(key);
  reason += " не разобрана: ";
  reason += error;
  return FormulaValue::not_computed(std::move(reason));
}

std::string Interpreter::cell_name(uint64_t key) const {
  const Position cell = position_of(key);
  std::string out = cell.sheet < source_.sheet_count() ? source_.sheet_name(cell.sheet) : std::string();
  out += '!';
  out += a1_address(cell.row, cell.col);
  return out;
}

std::optional<Area> Interpreter::used_part(const Area& area) {
  auto it = used_areas_.find(area.sheet);
  // used_areas_ keeps each sheet's used area after the first lookup, including an absent one, so
  // source_.used_area is asked at most once per sheet.
  if (it == used_areas_.end()) it = used_areas_.emplace(area.sheet, source_.used_area(area.sheet)).first;
  const std::optional<CellArea>& used = it->second;
  if (!used) return std::nullopt;
  const std::optional<CellArea> part = common_area(area, *used);
  if (!part) return std::nullopt;
  return Area(area.sheet, *part);
}

// work_ grows even past the limit, so once max_work is exceeded every later spend fails too.
bool Interpreter::spend(uint64_t units) {
  work_ += units;
  return work_ <= options_.max_work;
}

FormulaValue Interpreter::exhausted() const {
  return FormulaValue::not_computed("вычисление слишком велико");
}

FormulaValue Interpreter::too_large() { return FormulaValue::not_computed("слишком большой массив"); }

// ------------------------------------------------------------------- values

FormulaValue Interpreter::single_value(const Operand& o, const Position& at) {
  switch (o.kind) {
    case Operand::Kind::Value:
      return o.value;
    case Operand::Kind::Array:
      // An array stands for its top-left element; an empty array is the Value error.
      return o.array.size() == 0 ? FormulaValue::error(ErrorCode::Value) : o.array.at(0, 0);
    case Operand::Kind::References:
      break;
  }
  if (o.areas.size() != 1) return FormulaValue::error(ErrorCode::Value);
  const Area& a = o.areas[0];
  if (a.cells() == 1) return cell_value(a.sheet, a.first_row, a.first_col);
  // the implicit intersection with the formula's row or column
  if (a.first_col == a.last_col && at.row >= a.first_row && at.row <= a.last_row)
    return cell_value(a.sheet, at.row, a.first_col);
  // A one-row area gives the cell in the formula's column, just as a one-column area gives the
  // cell in the formula's row. A formula in row 5 reading A1:A10 gets A5; in row 12 it gets the
  // Value error.
  if (a.first_row == a.last_row && at.col >= a.first_col && at.col <= a.last_col)
    return cell_value(a.sheet, a.first_row, at.col);
  return FormulaValue::error(ErrorCode::Value);
}

std::optional<FormulaValue> Interpreter::to_matrix(const Operand& o, Matrix& out) {
  switch (o.kind) {
    case Operand::Kind::Value:
      out = Matrix(1, 1);
      out.at(0, 0) = o.value;
      return std::nullopt;
    case Operand::Kind::Array:
      out = o.array;
      return std::nullopt;
    case Operand::Kind::References:
      break;
  }
  if (o.areas.size() != 1) return FormulaValue::error(ErrorCode::Value);
  const Area& a = o.areas[0];
  // An area larger than kMaxArrayCells is refused, and every one of its cells is charged to the
  // budget before any cell is read.
  if (a.cells() > kMaxArrayCells) return too_large();
  if (!spend(a.cells())) return exhausted();
  out = Matrix(a.rows(), a.cols());
  // only the used part is read: the rest is empty
  if (const auto part = used_part(a)) {
    // Cells are placed at their offset from the area's first row and column, so C4 within B2:D5
    // lands at (2, 1).
    for (uint32_t r = part->first_row; r <= part->last_row; ++r)
      for (uint32_t c = part->first_col; c <= part->last_col; ++c)
        out.at(r - a.first_row, c - a.first_col) = cell_value(a.sheet, r, c);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- the tree

Operand Interpreter::evaluate(const Expression& e, uint32_t index, const Position& at, Mode mode) {
  // The depth check comes before spend, so a refused node costs no work; every other node costs
  // one unit.
  if (depth_ > kMaxDepth) return FormulaValue::not_computed("слишком глубокая вложенность формул и имён");
  if (!spend(1)) return exhausted();
  DepthGuard depth(depth_);
  const Node& n = e.node(index);
  switch (n.kind) {
    case NodeKind::Number:
      return FormulaValue::number(n.number);
    case NodeKind::Text:
      return FormulaValue::text(e.text(n));
    case NodeKind::Boolean:
      return FormulaValue::boolean(n.boolean);
    case NodeKind::Error:
      return FormulaValue::error(n.error);
    case NodeKind::Missing:
      return FormulaValue();
    case NodeKind::Reference:
      return reference(n.ref, at);
    case NodeKind::Name:
      return name(e, n, at, mode);
    case NodeKind::Operator:
      return operation(e, n, at, mode);
    case NodeKind::Function:
      return call_function(*this, e, n, at, mode);
    case NodeKind::Array: {
      Matrix m(n.rows, n.cols);
      const auto elements = e.args(n);
      // Constant elements are stored row by row: with 2 columns, element 3 goes to row 1, column
      // 1. Elements beyond rows × cols are skipped, and each element is reduced to a single value.
      for (uint32_t i = 0; i < elements.size() && i < m.size(); ++i)
        m.at(i / n.cols, i % n.cols) = single_value(evaluate(e, elements[i], at, mode), at);
      return Operand::of_array(std::move(m));
    }
  }
  return FormulaValue::error(ErrorCode::Value);
}

Operand Interpreter::reference(const Reference& ref, const Position& at) {
  // An unqualified reference stays on the formula's own sheet; a sheet span gives one area per
  // sheet, in sheet order.
  uint32_t first_sheet = at.sheet, last_sheet = at.sheet;
  switch (ref.sheets.kind) {
    case SheetSpan::Kind::Own:
      break;
    case SheetSpan::Kind::Sheets:
      first_sheet = ref.sheets.first;
      last_sheet = ref.sheets.last;
      break;
    case SheetSpan::Kind::OtherWorkbook:
      return FormulaValue::not_computed("ссылка на другую книгу");
    case SheetSpan::Kind::Missing:
      return FormulaValue::error(ErrorCode::Reference);
  }
  if (last_sheet >= source_.sheet_count() || first_sheet > last_sheet) return FormulaValue::error(ErrorCode::Reference);
  std::vector<Area> areas;
  for (uint32_t sheet = first_sheet; sheet <= last_sheet; ++sheet) {
    // The corners are ordered, so B3:A1 gives the same area as A1:B3.
    areas.emplace_back(sheet, CellArea{std::min(ref.first.row, ref.last.row), std::min(ref.first.col, ref.last.col),
                                       std::max(ref.first.row, ref.last.row), std::max(ref.first.col, ref.last.col)});
  }
  return Operand::references(std::move(areas));
}

Operand Interpreter::name(const Expression& e, const Node& n, const Position& at, Mode mode) {
  const std::string& text = e.text(n);
  // An unqualified name is looked up in the scope of the formula's sheet, and a sheet-qualified
  // one in that sheet's scope.
  uint32_t scope = at.sheet;
  switch (n.ref.sheets.kind) {
    case SheetSpan::Kind::OtherWorkbook:
      return FormulaValue::not_computed("имя «" + text + "» из другой книги");
    case SheetSpan::Kind::Missing:
      return FormulaValue::error(ErrorCode::Reference);
    case SheetSpan::Kind::Sheets:
      scope = n.ref.sheets.first;
      break;
    case SheetSpan::Kind::Own:
      break;
  }
  const ParsedFormula* definition = source_.defined_name(text, scope);
  if (!definition) return FormulaValue::error(ErrorCode::Name);
  if (!definition->ok()) return FormulaValue::not_computed("имя «" + text + "» не разобрано: " + definition->error);
  // The name is compared, ignoring case, with every name now being expanded, so a name that
  // reaches itself through others (A to B to A) is caught too.
  for (const std::string& open : names_in_progress_)
    if (equal_ignoring_case(open, text)) return FormulaValue::not_computed("имя «" + text + "» ссылается само на себя");
  const NameGuard guard(names_in_progress_, text);
  const Expression& body = definition->expression;
  if (body.empty()) return FormulaValue::error(ErrorCode::Name);
  // The body is evaluated at the calling formula's position and in its mode.
  return evaluate(body, body.root_index(), at, mode);
}

// ---------------------------------------------------------------- operators

namespace {

// Both sides become numbers first, and a failure on the left takes precedence. Addition and
// subtraction go through approx_add and approx_subtract, and division by 0 gives DivideByZero.
FormulaValue arithmetic(Operator op, const FormulaValue& left, const FormulaValue& right) {
  double a = 0, b = 0;
  if (auto failure = to_number(left, a)) return *failure;
  if (auto failure = to_number(right, b)) return *failure;
  switch (op) {
    case Operator::Add:
      return number_result(approx_add(a, b));
    case Operator::Subtract:
      return number_result(approx_subtract(a, b));
    case Operator::Multiply:
      return number_result(a * b);
    case Operator::Divide:
      if (b == 0) return FormulaValue::error(ErrorCode::DivideByZero);
      return number_result(a / b);
    case Operator::Power:
      return power(a, b);
    default:
      return FormulaValue::error(ErrorCode::Value);
  }
}

FormulaValue comparison(Operator op, const FormulaValue& left, const FormulaValue& right) {
  if (left.is_failure()) return left;
  if (right.is_failure()) return right;
  // compare_for_operator gives the sign of the order; the last branch answers >= for any operator
  // not listed above.
  const int order = compare_for_operator(left, right);
  switch (op) {
    case Operator::Equal:
      return FormulaValue::boolean(order == 0);
    case Operator::NotEqual:
      return FormulaValue::boolean(order != 0);
    case Operator::Less:
      return FormulaValue::boolean(order < 0);
    case Operator::LessEqual:
      return FormulaValue::boolean(order <= 0);
    case Operator::Greater:
      return FormulaValue::boolean(order > 0);
    default:
      return FormulaValue::boolean(order >= 0);
  }
}

FormulaValue binary_value(Operator op, const FormulaValue& left, const FormulaValue& right) {
  switch (op) {
    case Operator::Concat: {
      std::string a, b;
      if (auto failure = to_text(left, a)) return *failure;
      if (auto failure = to_text(right, b)) return *failure;
      if (a.size() + b.size() > kMaxTextBytes) return FormulaValue::error(ErrorCode::Value);
      return FormulaValue::text(a + b);
    }
    default:
      return is_comparison(op) ? comparison(op, left, right) : arithmetic(op, left, right);
  }
}

FormulaValue unary_value(Operator op, const FormulaValue& operand) {
  // Unary plus returns its operand as it is, even text. Minus negates, and the remaining operator
  // divides by 100, so 50% is 0.5.
  if (op == Operator::Plus) return operand;
  double v = 0;
  if (auto failure = to_number(operand, v)) return *failure;
  return number_result(op == Operator::Negate ? -v : v / 100);
}

bool is_reference_operator(Operator op) {
  return op == Operator::Range || op == Operator::Union || op == Operator::Intersect;
}

}  // namespace

Operand Interpreter::operation(const Expression& e, const Node& n, const Position& at, Mode mode) {
  const auto args = e.args(n);
  if (args.size() == 1) {
    const Operand operand = evaluate(e, args[0], at, mode);
    // In Scalar mode, or on a lone value, a unary operator gives one value; only an array or an
    // area in Array mode is worked element by element.
    if (mode == Mode::Scalar || !operand.is_many()) return unary_value(n.op, single_value(operand, at));
    const Operand operands[] = {operand};
    return elementwise(operands, at, [&](std::span<const FormulaValue> v) { return unary_value(n.op, v[0]); });
  }
  if (args.size() != 2) return FormulaValue::error(ErrorCode::Value);
  // Arithmetic, comparisons and & in Scalar mode go to operator_chain. Reference operators
  // evaluate both sides in Scalar mode and combine the references themselves.
  if (mode == Mode::Scalar && !is_reference_operator(n.op)) return operator_chain(e, n, at);
  const Operand left = evaluate(e, args[0], at, is_reference_operator(n.op) ? Mode::Scalar : mode);
  if (is_reference_operator(n.op)) return reference_operation(n.op, left, evaluate(e, args[1], at, Mode::Scalar));
  const Operand operands[] = {left, evaluate(e, args[1], at, mode)};
  return elementwise(operands, at, [&](std::span<const FormulaValue> v) {
    // An error on the left wins whatever stands on the right, as in operator_chain.
    if (v[0].is_failure()) return v[0];
    return binary_value(n.op, v[0], v[1]);
  });
}

// A chain of binary operators leaning left (A1+A2+...+A400 nests each sum in
// the next) is computed in a loop, so that its length costs no stack.
FormulaValue Interpreter::operator_chain(const Expression& e, const Node& top, const Position& at) {
  // For (A1+A2)+A3 the chain is [+A3, +A2] and stops at A1, which is not an operator; the loop
  // then applies +A2 and then +A3. Mixed operators keep the tree's order, so precedence is
  // unchanged.
  std::vector<const Node*> chain{&top};
  for (;;) {
    const Node& left = e.node(e.args(*chain.back())[0]);
    if (left.kind != NodeKind::Operator || left.arg_count != 2 || is_reference_operator(left.op)) break;
    chain.push_back(&left);
  }
  FormulaValue value = single_value(evaluate(e, e.args(*chain.back())[0], at, Mode::Scalar), at);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // an error on the left is the result whatever stands on the right
    if (value.is_failure()) return value;
    if (!spend(1)) return exhausted();
    value = binary_value((*it)->op, value, single_value(evaluate(e, e.args(**it)[1], at, Mode::Scalar), at));
  }
  return value;
}

Operand Interpreter::reference_operation(Operator op, const Operand& left, const Operand& right) {
  if (left.is_failure()) return left;
  if (right.is_failure()) return right;
  if (left.kind != Operand::Kind::References || right.kind != Operand::Kind::References)
    return FormulaValue::error(ErrorCode::Value);
  if (op == Operator::Union) {
    // Union keeps every area of both sides in order, duplicates included.
    std::vector<Area> areas = left.areas;
    areas.insert(areas.end(), right.areas.begin(), right.areas.end());
    return Operand::references(std::move(areas));
  }
  if (op == Operator::Range) {
    // the smallest area that holds both, on one sheet
    Area span = left.areas.front();
    // Every area of both sides must be on the sheet of the first left area; A1:A2 with C5 spans
    // A1:C5.
    for (const auto* side : {&left.areas, &right.areas}) {
      for (const Area& a : *side) {
        if (a.sheet != span.sheet) return FormulaValue::error(ErrorCode::Value);
        span.first_row = std::min(span.first_row, a.first_row);
        span.first_col = std::min(span.first_col, a.first_col);
        span.last_row = std::max(span.last_row, a.last_row);
        span.last_col = std::max(span.last_col, a.last_col);
      }
    }
    return Operand::references({span});
  }
  // Intersection pairs each left area with each right area on the same sheet: A1:B2 with B2:C3
  // gives B2, and no overlap at all gives the Null error.
  std::vector<Area> common;
  for (const Area& a : left.areas) {
    for (const Area& b : right.areas) {
      if (a.sheet != b.sheet) continue;
      if (const std::optional<CellArea> c = common_area(a, b)) common.emplace_back(a.sheet, *c);
    }
  }
  if (common.empty()) return FormulaValue::error(ErrorCode::Null);
  return Operand::references(std::move(common));
}

}  // namespace vers::engine::formula
