/*
 * Writes an Expression back as Excel-style text by walking the tree from its root. Writer::node
 * dispatches on each node's kind. Operators go through operation, which adds only the parentheses
 * that precedence demands. References get a sheet prefix from the sheet names passed in.
 */
#include "engine/formula/formula_text.h"

#include <algorithm>
#include <vector>

#include "engine/formula/ascii_text.h"
#include "engine/formula/number_text.h"

namespace vers::engine::formula {
namespace {

// Binding strength, loosest first, as the text parser reads them.
int precedence(const Node& n) {
  // Non-operators rank 10, the tightest, and so does Range through the default case, so none of
  // them is ever wrapped in parentheses.
  if (n.kind != NodeKind::Operator) return 10;
  if (is_comparison(n.op)) return 1;
  switch (n.op) {
    case Operator::Concat:
      return 2;
    case Operator::Add:
    case Operator::Subtract:
      return 3;
    case Operator::Multiply:
    case Operator::Divide:
      return 4;
    case Operator::Power:
      return 5;
    case Operator::Negate:
    case Operator::Plus:
      return 6;
    case Operator::Percent:
      return 7;
    case Operator::Union:
      return 8;
    case Operator::Intersect:
      return 9;
    default:
      return 10;
  }
}

const char* symbol(Operator op) {
  switch (op) {
    case Operator::Add: return "+";
    case Operator::Subtract: return "-";
    case Operator::Multiply: return "*";
    case Operator::Divide: return "/";
    case Operator::Power: return "^";
    case Operator::Concat: return "&";
    case Operator::Equal: return "=";
    case Operator::NotEqual: return "<>";
    case Operator::Less: return "<";
    case Operator::LessEqual: return "<=";
    case Operator::Greater: return ">";
    case Operator::GreaterEqual: return ">=";
    case Operator::Range: return ":";
    case Operator::Union: return ",";
    case Operator::Intersect: return " ";
    case Operator::Negate: return "-";
    case Operator::Plus: return "+";
    case Operator::Percent: return "%";
  }
  return "?";
}

class Writer {
 public:
  Writer(const Expression& e, std::span<const std::string> sheets) : e_(e), sheets_(sheets) {}

  void node(uint32_t index, std::string& out) {
    const Node& n = e_.node(index);
    switch (n.kind) {
      case NodeKind::Number:
        out += number_to_text(n.number);
        return;
      case NodeKind::Text:
        quoted(e_.text(n), '"', out);
        return;
      case NodeKind::Boolean:
        out += n.boolean ? "TRUE" : "FALSE";
        return;
      case NodeKind::Error:
        out += error_text(n.error);
        return;
      case NodeKind::Missing:
        // A left-out argument writes nothing, so IF(A1,,2) comes back with an empty slot between
        // its commas.
        return;
      case NodeKind::Reference:
        reference(n.ref, out);
        return;
      case NodeKind::Name:
        sheet_prefix(n.ref.sheets, out);
        out += e_.text(n);
        return;
      case NodeKind::Function:
        out += e_.text(n);
        out += '(';
        list(e_.args(n), ",", out);
        out += ')';
        return;
      case NodeKind::Array:
        array(n, out);
        return;
      case NodeKind::Operator:
        operation(n, out);
        return;
    }
  }

 private:
  void operation(const Node& n, std::string& out) {
    const auto args = e_.args(n);
    // With one operand the operator is unary: Percent follows its operand, Negate and Plus precede
    // it.
    if (args.size() == 1) {
      if (n.op == Operator::Percent) {
        operand(args[0], precedence(n), out);
        out += '%';
      } else {
        out += symbol(n.op);
        operand(args[0], precedence(n), out);
      }
      return;
    }
    if (args.size() != 2) return;
    if (n.op == Operator::Union) {  // Excel writes a union in parentheses
      out += '(';
      node(args[0], out);
      out += ',';
      node(args[1], out);
      out += ')';
      return;
    }
    // A chain leaning left (A1+A2+...+A400) is written in a loop, so that
    // its length costs no stack: its first operand, then each operator with
    // its right operand, the text so far put in parentheses where it binds
    // looser than the operator after it.
    std::vector<const Node*> chain{&n};
    // Follows left operands down while each is a two-operand, non-union operator, so the innermost
    // ends up last. For A1+A2+A3 the chain is [outer +, inner +], and it stops at A1.
    for (;;) {
      const Node& left = e_.node(e_.args(*chain.back())[0]);
      if (left.kind != NodeKind::Operator || left.arg_count != 2 || left.op == Operator::Union) break;
      chain.push_back(&left);
    }
    // start marks where this operation's text begins, so an opening parenthesis can later be
    // inserted before everything written so far.
    const size_t start = out.size();
    node(e_.args(*chain.back())[0], out);
    const Node* inner = &e_.node(e_.args(*chain.back())[0]);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      // Worked case (A1+A2)*A3, with chain [*, +]. A1 is written first. At +, A1 (10) is not below
      // 3, so no parentheses; then "+A2". At *, the + (3) is below 4, so "(A1+A2)" is wrapped
      // before "*A3" is added.
      if (precedence(*inner) < precedence(**it)) {
        out.insert(start, 1, '(');
        out += ')';
      }
      out += symbol((*it)->op);
      // left to right: an equal operator on the right needs parentheses
      // (the range binds tightest and needs none)
      operand(e_.args(**it)[1], std::min(precedence(**it) + 1, 10), out);
      inner = *it;
    }
  }

  void operand(uint32_t index, int outer, std::string& out) {
    // An operand is wrapped only when it binds looser than its context. -(A1+A2) wraps the sum
    // because 3 < 6; -A1 stays bare.
    const bool wrap = precedence(e_.node(index)) < outer;
    if (wrap) out += '(';
    node(index, out);
    if (wrap) out += ')';
  }

  void list(std::span<const uint32_t> items, const char* separator, std::string& out) {
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out += separator;
      node(items[i], out);
    }
  }

  void array(const Node& n, std::string& out) {
    const auto elements = e_.args(n);
    out += '{';
    for (uint32_t i = 0; i < elements.size(); ++i) {
      // Elements are stored row by row, and a row ends after every n.cols elements. For {1,2;3,4}
      // with cols 2, ';' goes before index 2.
      if (i > 0) out += i % n.cols == 0 ? ';' : ',';
      node(elements[i], out);
    }
    out += '}';
  }

  static void quoted(const std::string& text, char quote, std::string& out) {
    out += quote;
    for (char c : text) {
      // Doubling the quote keeps it from ending the text: a"b becomes "a""b".
      if (c == quote) out += quote;
      out += c;
    }
    out += quote;
  }

  void sheet_name(uint32_t sheet, std::string& out) {
    const std::string name = sheet < sheets_.size() ? sheets_[sheet] : "#REF";
    // A name is written bare only when it is non-empty, does not start with a digit, and holds
    // only ASCII letters, digits, '_' or bytes of 0x80 and above. "My sheet" gets quotes.
    bool plain = !name.empty() && !is_digit(name[0]);
    for (char c : name) plain = plain && (is_ascii_letter(c) || is_digit(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80);
    if (plain) out += name;
    else quoted(name, '\'', out);
  }

  void sheet_prefix(const SheetSpan& s, std::string& out) {
    switch (s.kind) {
      case SheetSpan::Kind::Own:
        return;
      case SheetSpan::Kind::OtherWorkbook:
        // SheetSpan records no workbook, so "[?]" stands in the text for the other workbook.
        out += "[?]";
        return;
      case SheetSpan::Kind::Missing:
        out += "#REF!";
        return;
      case SheetSpan::Kind::Sheets:
        sheet_name(s.first, out);
        if (s.last != s.first) {
          out += ':';
          sheet_name(s.last, out);
        }
        out += '!';
        return;
    }
  }

  static void point(const CellPoint& p, bool with_row, bool with_col, std::string& out) {
    if (with_col) {
      if (!p.col_relative) out += '$';
      append_column_letters(p.col, out);
    }
    if (with_row) {
      if (!p.row_relative) out += '$';
      out += std::to_string(p.row + 1);
    }
  }

  void reference(const Reference& ref, std::string& out) {
    sheet_prefix(ref.sheets, out);
    // Whole columns (A:A) require the first row to be an absolute 0 and the last to reach row
    // 1,048,576; whole rows (1:1) likewise require spanning every column. Only the first corner's
    // '$' is checked.
    const bool whole_columns = ref.first.row == 0 && ref.last.row + 1 >= kWholeColumnRows && !ref.first.row_relative;
    const bool whole_rows = ref.first.col == 0 && ref.last.col + 1 >= kMaxColumns && !ref.first.col_relative;
    point(ref.first, !whole_columns, !whole_rows, out);
    if (ref.first == ref.last) return;
    out += ':';
    point(ref.last, !whole_columns, !whole_rows, out);
  }

  const Expression& e_;
  std::span<const std::string> sheets_;
};

}  // namespace

std::string to_excel_text(const Expression& formula, std::span<const std::string> sheet_names) {
  std::string out;
  // An empty expression gives "" without reading a root it does not have.
  if (!formula.empty()) Writer(formula, sheet_names).node(formula.root_index(), out);
  return out;
}

void append_column_letters(uint32_t col, std::string& out) {
  char letters[8];
  size_t count = 0;
  // Bijective base 26, least significant letter first, then reversed. For col 27, n is 28: 27%26
  // gives 'B', then n is 1, which gives 'A', so the result is "AB". Seven letters cover any
  // uint32_t, within the buffer of 8.
  for (uint64_t n = uint64_t(col) + 1; n > 0 && count < sizeof letters; n = (n - 1) / 26)
    letters[count++] = char('A' + (n - 1) % 26);
  while (count > 0) out += letters[--count];
}

std::string a1_address(uint32_t row, uint32_t col) {
  std::string out;
  append_column_letters(col, out);
  out += std::to_string(uint64_t(row) + 1);
  return out;
}

}  // namespace vers::engine::formula
