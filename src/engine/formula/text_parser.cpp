/*
 * Parses formula text in Excel or OpenFormula syntax into an Expression tree by recursive descent.
 * Each precedence level is a method that calls the next tighter one and adds operator nodes to
 * tree_, so node indices flow back up the calls. pos_ is the only cursor, and lookahead helpers
 * put it back when a guess fails. Errors are thrown from fail() as ParseFailure with the 1-based
 * character position appended, and parse() catches them into the result's error text. Sheet names
 * are resolved against the given list while parsing, so a reference into an unknown sheet becomes
 * a #REF! node.
 */
#include "engine/formula/text_parser.h"

#include <charconv>
#include <optional>
#include <vector>

#include "engine/a1_point.h"
#include "engine/case_fold.h"
#include "engine/formula/ascii_text.h"

namespace vers::engine::formula {
namespace {

// Chooses the separators and reference forms. Excel uses ',' between arguments, a blank for
// intersection and ';' between array rows. OpenFormula uses ';' between arguments, '!' for
// intersection, '|' between array rows, and bracketed references.
enum class Syntax { Excel, OpenFormula };

// Thrown inside the parser only; parse() turns it into the reason.
struct ParseFailure {
  std::string reason;
};

// These characters can continue a function, name or sheet word. Every byte of a multibyte UTF-8
// sequence is 0x80 or above, so non-ASCII names are read whole.
bool is_word_char(char c) {
  return is_ascii_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '\\' || c == '?' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// One corner of a reference as written: a cell ("$B$7"), a whole column
// ("B") or a whole row ("7"); nothing when the text is not one, or holds a
// '$' with no row after it ("B$").
std::optional<A1Point> read_point(std::string_view s) {
  std::optional<A1Point> p = parse_a1_point(s);
  if (p && p->row_absolute && !p->row) return std::nullopt;
  return p;
}

// The reference two points make: one cell, an area, whole columns or rows.
std::optional<Reference> make_reference(SheetSpan sheets, const A1Point& a, const std::optional<A1Point>& b) {
  // A '$' marks an absolute part, so the stored relativity flags are its negation. Callers only
  // pass points whose row and column are both set.
  auto corner = [](const A1Point& p) { return CellPoint{*p.row, *p.col, !p.row_absolute, !p.col_absolute}; };
  if (!b) {
    // A single point must be a full cell: a lone column "B" or row "7" is no reference.
    if (!a.row || !a.col) return std::nullopt;
    return Reference{sheets, corner(a), corner(a)};
  }
  if (a.row && a.col && b->row && b->col) return Reference{sheets, corner(a), corner(*b)};
  if (!a.row && !b->row && a.col && b->col)  // whole columns
    return Reference{sheets, {0, *a.col, false, !a.col_absolute}, {kWholeColumnRows - 1, *b->col, false, !b->col_absolute}};
  if (!a.col && !b->col && a.row && b->row)  // whole rows
    return Reference{sheets, {*a.row, 0, !a.row_absolute, false}, {*b->row, kMaxColumns - 1, !b->row_absolute, false}};
  // Mixed forms such as "A1:B" or "A:7" are rejected here, and callers then restore the position.
  return std::nullopt;
}

class Parser {
 public:
  Parser(std::string_view text, Syntax syntax, std::span<const std::string> sheets)
      : text_(text), syntax_(syntax), sheets_(sheets) {}

  ParsedFormula parse() {
    ParsedFormula out;
    try {
      // The length is checked before anything is read, so this failure reports character 1.
      if (text_.size() > kMaxFormulaLength) fail("формула длиннее " + std::to_string(kMaxFormulaLength) + " знаков");
      skip_spaces();
      // A leading '=' is optional, and blanks before it are skipped.
      if (peek() == '=') ++pos_;
      expression();
      skip_spaces();
      // Any text left after a whole expression is an error. In Excel, "1 2" reports the '2' at
      // character 3.
      if (!at_end()) unexpected();
      out.expression = std::move(tree_);
    } catch (const ParseFailure& f) {
      out.error = f.reason;
    }
    return out;
  }

 private:
  // The nesting of one expression inside another, held below kMaxNesting.
  class Nest {
   public:
    // Only expression() and unary() create a Nest. Every recursive path (parentheses, arguments,
    // signs) runs through one of them, so depth_ bounds the C++ stack.
    explicit Nest(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxNesting) p_.fail("слишком глубокая вложенность");
    }
    // The destructor also runs while a ParseFailure unwinds, so depth_ stays balanced.
    ~Nest() { --p_.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Parser& p_;
  };

  bool at_end() const { return pos_ >= text_.size(); }
  char peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

  // The result tells whether any blank was passed. Excel's intersection needs it to see the blank
  // between two references.
  bool skip_spaces() {
    const size_t start = pos_;
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n')) ++pos_;
    return pos_ != start;
  }

  // Takes c (or s) after any blanks; the position is kept when it is not there.
  bool accept(char c) { return accept(std::string_view(&c, 1)); }

  // Blanks are consumed only on a match. On a miss pos_ returns to before them, so that a
  // following blank can still act as Excel's intersection.
  bool accept(std::string_view s) {
    const size_t before = pos_;
    skip_spaces();
    if (text_.substr(pos_, s.size()) == s) {
      pos_ += s.size();
      return true;
    }
    pos_ = before;
    return false;
  }

  void expect(char c) {
    if (!accept(c)) {
      // At the end of the text the missing closer is named; "SUM(1" ends here. Otherwise the stray
      // character is reported.
      if (at_end()) fail(std::string("нет закрывающего «") + c + "»");
      unexpected();
    }
  }

  // pos_ + 1 makes the position 1-based. Callers move pos_ to the offending place first, as
  // number() does.
  [[noreturn]] void fail(std::string reason) {
    reason += " (знак ";
    reason += std::to_string(pos_ + 1);
    reason += ')';
    throw ParseFailure{std::move(reason)};
  }

  [[noreturn]] void unexpected() {
    if (at_end()) fail("формула оборвана");
    // The stray character is quoted whole: the UTF-8 continuation bytes (10xxxxxx) after it are
    // included, so a multibyte letter is not cut.
    size_t end = pos_ + 1;
    while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
    std::string reason = "неожиданный знак «";
    reason += text_.substr(pos_, end - pos_);
    reason += "»";
    fail(std::move(reason));
  }

  uint32_t binary(Operator op, uint32_t left, uint32_t right) {
    const uint32_t operands[] = {left, right};
    return tree_.add_operator(op, operands);
  }

  uint32_t unary_node(Operator op, uint32_t operand) { return tree_.add_operator(op, std::span(&operand, 1)); }

  // ---------------------------------------------------------- operators

  uint32_t expression() {
    Nest nest(*this);
    uint32_t left = concatenation();
    for (;;) {
      Operator op;
      // Two-character operators are tried before their one-character prefixes; otherwise "<="
      // would be read as '<' and then '='.
      if (accept("<=")) op = Operator::LessEqual;
      else if (accept(">=")) op = Operator::GreaterEqual;
      else if (accept("<>")) op = Operator::NotEqual;
      else if (accept('=')) op = Operator::Equal;
      else if (accept('<')) op = Operator::Less;
      else if (accept('>')) op = Operator::Greater;
      else return left;
      left = binary(op, left, concatenation());
    }
  }

  // Each level takes its operands from the next tighter one and loops to the left, so 1+2&3 is
  // (1+2)&3 and 1-2-3 is (1-2)-3.
  uint32_t concatenation() {
    uint32_t left = additive();
    while (accept('&')) left = binary(Operator::Concat, left, additive());
    return left;
  }

  uint32_t additive() {
    uint32_t left = multiplicative();
    for (;;) {
      if (accept('+')) left = binary(Operator::Add, left, multiplicative());
      else if (accept('-')) left = binary(Operator::Subtract, left, multiplicative());
      else return left;
    }
  }

  uint32_t multiplicative() {
    uint32_t left = power();
    for (;;) {
      if (accept('*')) left = binary(Operator::Multiply, left, power());
      else if (accept('/')) left = binary(Operator::Divide, left, power());
      else return left;
    }
  }

  // '^' goes left to right (2^3^2 is 64) and binds looser than a sign:
  // -2^2 is 4, as in both applications.
  uint32_t power() {
    uint32_t left = unary();
    while (accept('^')) left = binary(Operator::Power, left, unary());
    return left;
  }

  uint32_t unary() {
    Nest nest(*this);
    // Recursion lets signs stack ("--A1"). The operand includes any trailing '%', so -50% is
    // -(50%).
    if (accept('-')) return unary_node(Operator::Negate, unary());
    if (accept('+')) return unary_node(Operator::Plus, unary());
    uint32_t operand = union_of_references();
    while (accept('%')) operand = unary_node(Operator::Percent, operand);
    return operand;
  }

  // The reference operators bind tightest: union, then intersection, then
  // the range.
  uint32_t union_of_references() {
    // '~' is taken as union in both syntaxes. Excel's comma union is handled in parenthesized(),
    // where a comma cannot be an argument separator.
    uint32_t left = intersection();
    while (accept('~')) left = binary(Operator::Union, left, intersection());
    return left;
  }

  uint32_t intersection() {
    uint32_t left = range();
    for (;;) {
      if (syntax_ == Syntax::OpenFormula) {
        if (!accept('!')) return left;
      } else {
        // Excel writes the intersection as a blank between two references.
        const size_t before = pos_;
        // A blank is an intersection only when the next character can begin a reference. "A1 + B1"
        // keeps its blank as plain spacing, while "A1 B1" becomes an intersection.
        if (!skip_spaces() || !starts_reference_operand()) {
          pos_ = before;
          return left;
        }
      }
      left = binary(Operator::Intersect, left, range());
    }
  }

  // This guess looks at one character only. Once it says yes, the text after the blank is parsed
  // as an ordinary range operand and the parse is committed to an intersection.
  bool starts_reference_operand() const {
    const char c = peek();
    return c == '$' || c == '\'' || c == '(' || c == '[' || is_ascii_letter(c) || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  }

  uint32_t range() {
    // A written area such as A1:B2 is read whole in primary(). This ':' joins operands that are
    // not one written area, such as a name and a cell, or two OpenFormula bracketed references.
    uint32_t left = primary();
    while (accept(':')) left = binary(Operator::Range, left, primary());
    return left;
  }

  // ------------------------------------------------------------ operands

  uint32_t primary() {
    skip_spaces();
    const char c = peek();
    if (c == '(') return parenthesized();
    if (c == '"') return tree_.add_text(string_literal());
    if (c == '{') return array_constant();
    if (c == '#') return error_literal();
    if (syntax_ == Syntax::OpenFormula) {
      if (c == '[') return bracketed_reference();
    } else {
      if (c == '\'' || c == '[') return prefixed_operand();
      // Excel references are tried before numbers and words, so "A1" is a cell and "1:3" is rows 1
      // to 3. A lone "12" is rejected by make_reference and falls through to number().
      if (auto ref = excel_reference({})) return *ref;
    }
    if (is_digit(c) || (c == '.' && is_digit(peek(1)))) return tree_.add_number(number());
    // word() also reads sheet-qualified operands such as Sheet1!A1, because an unquoted sheet name
    // starts like a name.
    if (is_word_char(c)) return word();
    unexpected();
  }

  uint32_t parenthesized() {
    ++pos_;
    uint32_t inner = expression();
    // Inside plain parentheses Excel's comma is the union: SUM((A1,B2)).
    if (syntax_ == Syntax::Excel)
      while (accept(',')) inner = binary(Operator::Union, inner, expression());
    expect(')');
    return inner;
  }

  // Text between quotes, a doubled quote standing for one: "a""b", 'It''s'.
  std::string quoted(const char* unclosed) {
    // The caller leaves pos_ on the opening character, and that character is also the closing
    // quote. The same routine therefore reads both '…' and "…".
    const char quote = text_[pos_++];
    std::string out;
    for (;;) {
      if (at_end()) fail(unclosed);
      const char c = text_[pos_++];
      if (c != quote) {
        out += c;
      } else if (peek() == quote) {
        out += quote;
        ++pos_;
      } else {
        return out;
      }
    }
  }

  std::string string_literal() { return quoted("текст в кавычках не закрыт"); }

  // Reads the longest decimal form: digits, an optional fraction, and an exponent only when a
  // digit (after an optional sign) follows 'E'. With "2E" the 'E' stays unread and fails later as
  // unexpected. from_chars must take exactly the scanned text; an out-of-range "1e999" fails here,
  // reported at the number's start.
  double number() {
    const size_t start = pos_;
    while (is_digit(peek())) ++pos_;
    if (peek() == '.') {
      ++pos_;
      while (is_digit(peek())) ++pos_;
    }
    if ((peek() == 'E' || peek() == 'e') &&
        (is_digit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && is_digit(peek(2))))) {
      pos_ += 2;
      while (is_digit(peek())) ++pos_;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, value);
    if (ec != std::errc() || end != text_.data() + pos_) {
      pos_ = start;
      fail("неверное число");
    }
    return value;
  }

  // Compares the error texts ignoring ASCII case, taking them in the listed order. It moves past
  // the first match and leaves pos_ unchanged on no match.
  std::optional<ErrorCode> read_error() {
    for (auto code : {ErrorCode::Null, ErrorCode::DivideByZero, ErrorCode::Value, ErrorCode::Reference, ErrorCode::Name,
                      ErrorCode::Number, ErrorCode::NotAvailable}) {
      const std::string_view t = error_text(code);
      if (equal_ascii_ignoring_case(text_.substr(pos_, t.size()), t)) {
        pos_ += t.size();
        return code;
      }
    }
    return std::nullopt;
  }

  uint32_t error_literal() {
    const auto code = read_error();
    if (!code) fail("неизвестное значение ошибки");
    // Excel writes a reference into a deleted sheet as #REF!A1.
    if (*code == ErrorCode::Reference && syntax_ == Syntax::Excel) {
      const size_t before = pos_;
      // The area after #REF! is read and dropped, so the node is the bare error either way.
      if (!excel_area_text()) pos_ = before;
    }
    return tree_.add_error(*code);
  }

  uint32_t array_constant() {
    ++pos_;
    // {1,2;3,4} in Excel and {1;2|3;4} in OpenFormula both give a 2x2 array.
    const char column_separator = syntax_ == Syntax::Excel ? ',' : ';';
    const char row_separator = syntax_ == Syntax::Excel ? ';' : '|';
    std::vector<uint32_t> elements;
    size_t rows = 1, cols = 0, in_row = 0;
    for (;;) {
      elements.push_back(array_element());
      ++in_row;
      if (accept(column_separator)) continue;
      // Each row must have the first row's length, so {1,2;3} fails here. cols is 0 only until the
      // first row ends.
      if (cols != 0 && in_row != cols) fail("строки массива разной длины");
      cols = in_row;
      in_row = 0;
      if (accept(row_separator)) {
        ++rows;
        continue;
      }
      expect('}');
      break;
    }
    // The sizes are checked after the whole array is read because the node stores them in 16 bits.
    if (rows > 0xFFFF || cols > 0xFFFF) fail("слишком большой массив");
    return tree_.add_array(uint16_t(rows), uint16_t(cols), elements);
  }

  uint32_t array_element() {
    skip_spaces();
    const char c = peek();
    if (c == '"') return tree_.add_text(string_literal());
    if (c == '#') {
      const auto code = read_error();
      if (!code) fail("неизвестное значение ошибки");
      return tree_.add_error(*code);
    }
    // A sign is allowed only before a number, with blanks in between ({-1, - 2}). Elements are
    // constants, so no expression is parsed.
    if (c == '-' || c == '+') {
      ++pos_;
      skip_spaces();
      if (!is_digit(peek()) && peek() != '.') unexpected();
      const double v = number();
      return tree_.add_number(c == '-' ? -v : v);
    }
    if (is_digit(c) || c == '.') return tree_.add_number(number());
    // Anything else must be TRUE or FALSE. read_word fails first when no word character follows,
    // as for the empty element in {1,,2}.
    const std::string w = read_word();
    accept("()");  // OpenFormula writes TRUE() and FALSE()
    if (equal_ascii_ignoring_case(w, "TRUE")) return tree_.add_boolean(true);
    if (equal_ascii_ignoring_case(w, "FALSE")) return tree_.add_boolean(false);
    fail("в массиве допустимы только постоянные значения");
  }

  std::string read_word() {
    const size_t start = pos_;
    while (!at_end() && is_word_char(peek())) ++pos_;
    // An empty word is always an error here, so callers need not check for one.
    if (pos_ == start) unexpected();
    return std::string(text_.substr(start, pos_ - start));
  }

  // A function call, a Boolean constant or a defined name.
  uint32_t word() {
    std::string w = read_word();
    // Only a '(' directly after the word makes a call. "SUM (1)" reads SUM as a name and the blank
    // as an intersection.
    if (peek() == '(') return call(std::move(w));
    if (peek() == '[') fail("ссылки на таблицы по именам столбцов не поддерживаются");
    if (equal_ascii_ignoring_case(w, "TRUE")) return tree_.add_boolean(true);
    if (equal_ascii_ignoring_case(w, "FALSE")) return tree_.add_boolean(false);
    // In Excel, "Sheet1!" qualifies what follows, and the sheet is looked up at once.
    if (syntax_ == Syntax::Excel && peek() == '!') {
      ++pos_;
      return after_sheet(sheet_span(w, std::nullopt));
    }
    if (syntax_ == Syntax::Excel && peek() == ':') {
      // Sheet1:Sheet3!A1 or Sheet1:'Sheet 3'!A1, a reference across sheets
      const size_t before = pos_;
      ++pos_;
      if (is_word_char(peek()) || peek() == '\'') {
        std::string last = peek() == '\'' ? quoted_sheet_name() : read_word();
        if (peek() == '!') {
          ++pos_;
          return after_sheet(sheet_span(w, last));
        }
      }
      // It was not a span of sheets, so pos_ goes back to the ':' and range() reads it as the
      // range operator.
      pos_ = before;
    }
    return tree_.add_name(std::move(w));
  }

  // Empty arguments become missing nodes: SUM(1,,2) has three arguments with the middle one
  // missing, and F(,) has two. SUM() has none because ')' is checked first.
  uint32_t call(std::string name) {
    ++pos_;  // '('
    const char separator = syntax_ == Syntax::Excel ? ',' : ';';
    std::vector<uint32_t> args;
    if (!accept(')')) {
      for (;;) {
        skip_spaces();
        if (peek() == separator || peek() == ')') args.push_back(tree_.add_missing());
        else args.push_back(expression());
        if (accept(separator)) continue;
        expect(')');
        break;
      }
    }
    const FunctionId id = function_by_name(name);
    return tree_.add_function(std::move(name), id, args);
  }

  // ------------------------------------------------- sheets, references

  SheetSpan sheet_span(std::string_view first, std::optional<std::string_view> last) {
    // Two sheets are ordered by index, so Sheet3:Sheet1 covers the same sheets as Sheet1:Sheet3.
    // If either end is not a sheet, the whole span is Missing.
    const SheetSpan a = find_sheet(first);
    if (!last) return a;
    const SheetSpan b = find_sheet(*last);
    if (a.kind != SheetSpan::Kind::Sheets || b.kind != SheetSpan::Kind::Sheets) return {SheetSpan::Kind::Missing};
    return {SheetSpan::Kind::Sheets, std::min(a.first, b.first), std::max(a.first, b.first)};
  }

  // An exact match wins over a case-insensitive one: with sheets "a" and "A", the name "A" finds
  // the second.
  SheetSpan find_sheet(std::string_view name) const {
    for (size_t i = 0; i < sheets_.size(); ++i)
      if (sheets_[i] == name) return SheetSpan::sheet(uint32_t(i));
    for (size_t i = 0; i < sheets_.size(); ++i)
      if (equal_ignoring_case(sheets_[i], name)) return SheetSpan::sheet(uint32_t(i));
    return {SheetSpan::Kind::Missing};
  }

  std::string quoted_sheet_name() { return quoted("имя листа в кавычках не закрыто"); }

  // What follows "Sheet!": a reference, #REF! or a name of that sheet.
  uint32_t after_sheet(SheetSpan sheets) {
    // After a sheet prefix, #REF! reads as an error literal, together with any area text following
    // it.
    if (peek() == '#') return error_literal();
    if (auto ref = excel_reference(sheets)) return *ref;
    if (!is_word_char(peek())) unexpected();
    std::string name = read_word();
    // A name on a missing sheet becomes #REF!. The word is still consumed, so parsing goes on
    // after it.
    if (sheets.kind == SheetSpan::Kind::Missing) return tree_.add_error(ErrorCode::Reference);
    return tree_.add_name(std::move(name), sheets);
  }

  // 'Sheet name'!..., 'Sheet 1:Sheet 3'!..., or a reference into another
  // workbook: [1]Sheet1!A1, '[Book.xlsx]Sheet 1'!A1, 'C:\dir\[Book.xlsx]S'!A1.
  uint32_t prefixed_operand() {
    SheetSpan sheets;
    // "[n]" refers to an external workbook by number, and only "[0]" is this workbook, whose sheet
    // is then looked up. For any other number the sheet name is read but not looked up.
    if (peek() == '[') {
      const size_t close = text_.find(']', pos_);
      if (close == std::string_view::npos) fail("нет закрывающей «]»");
      const bool own = text_.substr(pos_, close + 1 - pos_) == "[0]";
      pos_ = close + 1;
      std::string sheet;
      if (peek() == '\'') sheet = quoted_sheet_name();
      else if (is_word_char(peek())) sheet = read_word();
      sheets = own ? sheet_span(sheet, std::nullopt) : SheetSpan{SheetSpan::Kind::OtherWorkbook};
    } else {
      const std::string name = quoted_sheet_name();
      // '[' is checked before ':' because a path such as 'C:\dir\[Book.xlsx]S' contains a colon.
      if (name.find('[') != std::string::npos) {
        sheets = {SheetSpan::Kind::OtherWorkbook};
      } else if (const size_t colon = name.find(':'); colon != std::string::npos) {
        sheets = sheet_span(std::string_view(name).substr(0, colon), std::string_view(name).substr(colon + 1));
      } else {
        sheets = sheet_span(name, std::nullopt);
      }
    }
    // Every prefix must be followed directly by '!'.
    if (peek() != '!') unexpected();
    ++pos_;
    return after_sheet(sheets);
  }

  // The text of a cell, area, column range or row range at the position
  // ("$A$1", "A1:B2", "A:C", "1:3"), ended where no name could go on;
  // the position moves past it. Nothing (position kept) when there is none.
  std::optional<std::pair<A1Point, std::optional<A1Point>>> excel_area_text() {
    const size_t start = pos_;
    auto point_text = [this]() -> std::optional<A1Point> {
      const size_t from = pos_;
      while (is_ascii_letter(peek()) || is_digit(peek()) || peek() == '$') ++pos_;
      return read_point(text_.substr(from, pos_ - from));
    };
    auto first = point_text();
    std::optional<A1Point> second;
    if (first && peek() == ':') {
      const size_t colon = pos_++;
      second = point_text();
      // A ':' with no valid point after it is left for range() by moving back to the colon.
      if (!second) pos_ = colon;
    }
    // The text must end where a name could not go on. "LOG10(" stays a call, "A1B" stays a name
    // and "A1!" stays a sheet prefix.
    if (!first || is_word_char(peek()) || peek() == '(' || peek() == '!') {
      pos_ = start;
      return std::nullopt;
    }
    return std::make_pair(*first, second);
  }

  std::optional<uint32_t> excel_reference(SheetSpan sheets) {
    const size_t start = pos_;
    const auto points = excel_area_text();
    if (!points) return std::nullopt;
    const auto ref = make_reference(sheets, points->first, points->second);
    // make_reference can still reject the shape, as with a lone row "12" or "A1:B". pos_ then
    // returns so that number() or word() can read the text.
    if (!ref) {
      pos_ = start;
      return std::nullopt;
    }
    // A reference of valid shape into a missing sheet becomes a #REF! node.
    if (sheets.kind == SheetSpan::Kind::Missing) return tree_.add_error(ErrorCode::Reference);
    return tree_.add_reference(*ref);
  }

  // OpenFormula: [.A1], [$Sheet1.A1:.B2], [$'My sheet'.$A$1], [.A:.C],
  // [$Sheet1.A1:$Sheet3.B2], ['file:///book.ods'#$Sheet1.A1], [.#REF!].
  uint32_t bracketed_reference() {
    ++pos_;  // '['
    bool other_workbook = false, deleted = false;
    // Reads one end such as "$Sheet1.A1" or ".A1". The sheet stays unset when none is written.
    auto end_point = [&](std::optional<SheetSpan>& sheet) -> A1Point {
      skip_spaces();
      // Finding a '#' anywhere ahead is only a precheck. The quoted text counts as a document name
      // only when '#' follows it directly; otherwise pos_ goes back and it is read as a sheet
      // name.
      if (peek() == '\'' && text_.find('#', pos_) != std::string_view::npos) {
        // a quoted document name before '#' names another workbook
        const size_t before = pos_;
        quoted_sheet_name();
        if (peek() == '#') {
          ++pos_;
          other_workbook = true;
        } else {
          pos_ = before;
        }
      }
      // The '$' marking an absolute sheet is skipped and not recorded.
      if (peek() == '$') ++pos_;
      if (peek() == '\'') {
        const std::string name = quoted_sheet_name();
        sheet = find_sheet(name);
      } else if (peek() != '.') {
        const size_t from = pos_;
        while (!at_end() && peek() != '.' && peek() != ']' && peek() != ':') ++pos_;
        const std::string_view name = text_.substr(from, pos_ - from);
        sheet = name == "#REF!" ? SheetSpan{SheetSpan::Kind::Missing} : find_sheet(name);
      }
      if (peek() != '.') unexpected();
      ++pos_;
      // "[.#REF!]" is a deleted cell. The A1Point returned is not used, because deleted turns the
      // node into #REF!.
      if (peek() == '#') {
        if (!read_error()) unexpected();
        deleted = true;
        return A1Point{0, 0};
      }
      const size_t from = pos_;
      while (is_ascii_letter(peek()) || is_digit(peek()) || peek() == '$') ++pos_;
      const auto point = read_point(text_.substr(from, pos_ - from));
      if (!point) {
        pos_ = from;
        fail("неверная ссылка");
      }
      return *point;
    };
    std::optional<SheetSpan> first_sheet, last_sheet;
    const A1Point first = end_point(first_sheet);
    std::optional<A1Point> last;
    if (accept(':')) last = end_point(last_sheet);
    expect(']');
    // Another workbook takes precedence over a deleted point. The reference then carries only the
    // OtherWorkbook kind, with no cells.
    if (other_workbook) return tree_.add_reference({{SheetSpan::Kind::OtherWorkbook}, {}, {}});
    if (deleted) return tree_.add_error(ErrorCode::Reference);
    SheetSpan sheets = first_sheet.value_or(SheetSpan{});
    // The second sheet matters only when it differs. [$S1.A1:$S3.B2] spans S1 to S3 in index
    // order. A missing or non-sheet end, or a second sheet with no first, makes the span Missing,
    // and the node becomes #REF!.
    if (last_sheet && *last_sheet != sheets) {
      if (!first_sheet || sheets.kind != SheetSpan::Kind::Sheets || last_sheet->kind != SheetSpan::Kind::Sheets)
        sheets = {SheetSpan::Kind::Missing};
      else
        sheets = {SheetSpan::Kind::Sheets, std::min(sheets.first, last_sheet->first),
                  std::max(sheets.first, last_sheet->first)};
    }
    const auto ref = make_reference(sheets, first, last);
    // Unlike Excel references, which fall back to names, a bad shape inside brackets is a hard
    // error, because no other reading is possible.
    if (!ref) fail("неверная ссылка");
    if (sheets.kind == SheetSpan::Kind::Missing) return tree_.add_error(ErrorCode::Reference);
    return tree_.add_reference(*ref);
  }

  std::string_view text_;
  Syntax syntax_;
  std::span<const std::string> sheets_;
  size_t pos_ = 0;
  size_t depth_ = 0;
  Expression tree_;
};

}  // namespace

// A reference's sheet index is that sheet's position in sheet_names.
ParsedFormula parse_excel_formula(std::string_view text, std::span<const std::string> sheet_names) {
  return Parser(text, Syntax::Excel, sheet_names).parse();
}

ParsedFormula parse_openformula(std::string_view text, std::span<const std::string> sheet_names) {
  // "msoxl:" marks Excel syntax inside an OpenFormula document. The "of:" and "oooc:" prefixes are
  // dropped before parsing.
  if (text.starts_with("msoxl:")) return parse_excel_formula(text.substr(6), sheet_names);
  if (text.starts_with("of:")) text.remove_prefix(3);
  else if (text.starts_with("oooc:")) text.remove_prefix(5);
  return Parser(text, Syntax::OpenFormula, sheet_names).parse();
}

}  // namespace vers::engine::formula
