/*
 * Decodes a BIFF formula token array into an expression tree by evaluating it as reverse Polish
 * notation. Decoder reads one token at a time from the token bytes. It pushes operand nodes onto a
 * stack and builds operator and function nodes from the entries it pops, so a well-formed formula
 * leaves exactly one entry. The values of array constants come from a second byte stream, taken in
 * the order the tArray tokens appear. Every entry records its nesting depth, which is checked on
 * each push; any malformed input throws DecodeFailure, which run turns into a Failed result.
 */
#include "engine/formula/biff_decoder.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "engine/codepage.h"
#include "engine/formula/biff_functions.h"

namespace vers::engine::formula {
namespace {

// Thrown inside the decoder only; decode_biff_formula turns it into the reason.
struct DecodeFailure {
  std::string reason;
};

// Unwinds straight to the catch in run, so a caller never needs a value after calling it.
[[noreturn]] void fail(std::string reason) { throw DecodeFailure{std::move(reason)}; }

// Little-endian reads that never pass the end of the bytes.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> data) : data_(data) {}
  bool at_end() const { return pos_ >= data_.size(); }

  uint8_t u8() {
    need(1);
    return data_[pos_++];
  }
  uint16_t u16() {
    need(2);
    // Lowest byte first: the bytes 0x34 0x12 give 0x1234.
    const uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  double f64() {
    need(8);
    uint64_t bits = 0;
    // Builds the 64 bits from the last byte down, so the byte at pos_ becomes the lowest; the bits
    // are then reinterpreted as an IEEE double unchanged.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | data_[pos_ + size_t(i)];
    pos_ += 8;
    return std::bit_cast<double>(bits);
  }
  void skip(size_t n) {
    need(n);
    pos_ += n;
  }
  std::span<const uint8_t> take(size_t n) {
    need(n);
    const auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
  }

 private:
  void need(size_t n) const {
    // Written as size minus position so a huge n cannot overflow a sum; pos_ never passes the
    // size, because every advance is checked here first.
    if (data_.size() - pos_ < n) fail("лексемы формулы оборваны");
  }

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// Token numbers: the operators and constants, and the operand tokens by
// their base number (class bits 0x20/0x40/0x60 folded to 0x20).
enum : uint8_t {
  kExp = 0x01, kTbl = 0x02, kAdd = 0x03, kRange = 0x11, kUplus = 0x12, kUminus = 0x13, kPercent = 0x14,
  kParen = 0x15, kMissArg = 0x16, kStr = 0x17, kAttr = 0x19, kErr = 0x1C, kBool = 0x1D, kInt = 0x1E,
  kNum = 0x1F, kArray = 0x20, kFunc = 0x21, kFuncVar = 0x22, kName = 0x23, kRef = 0x24, kArea = 0x25,
  kMemArea = 0x26, kMemErr = 0x27, kMemNoMem = 0x28, kMemFunc = 0x29, kRefErr = 0x2A, kAreaErr = 0x2B,
  kRefN = 0x2C, kAreaN = 0x2D, kMemAreaN = 0x2E, kMemNoMemN = 0x2F, kNameX = 0x39, kRef3d = 0x3A,
  kArea3d = 0x3B, kRefErr3d = 0x3C, kAreaErr3d = 0x3D,
};

// The binary operators 0x03..0x11 in token order.
constexpr Operator kBinary[] = {
    Operator::Add,      Operator::Subtract,     Operator::Multiply, Operator::Divide,    Operator::Power,
    Operator::Concat,   Operator::Less,         Operator::LessEqual, Operator::Equal,    Operator::GreaterEqual,
    Operator::Greater,  Operator::NotEqual,     Operator::Intersect, Operator::Union,    Operator::Range,
};

// tAttr's option bits.
constexpr uint8_t kAttrChoose = 0x04;
constexpr uint8_t kAttrSum = 0x10;

class Decoder {
 public:
  Decoder(const BiffFormula& in, const BiffFormulaContext& context)
      : in_(in), context_(context), tokens_(in.tokens), extra_(in.extra) {}

  // The first byte decides the kind: tExp and tTbl carry only the anchor's 2-byte row and column
  // and end the decoding; otherwise every token is consumed.
  DecodedBiffFormula run() {
    DecodedBiffFormula out;
    try {
      if (in_.tokens.empty()) fail("пустая формула");
      const uint8_t first = in_.tokens[0];
      if (first == kExp || first == kTbl) {
        // Steps over the token byte already inspected through in_.tokens[0].
        tokens_.u8();
        out.anchor_row = tokens_.u16();
        out.anchor_col = tokens_.u16();
        out.kind = first == kExp ? DecodedBiffFormula::Kind::SharedFormula : DecodedBiffFormula::Kind::DataTable;
        return out;
      }
      while (!tokens_.at_end()) token(tokens_.u8());
      // Fails both when nothing was pushed (only tParen or tAttr spaces) and when several operands
      // were never joined.
      if (stack_.size() != 1) fail("лексемы формулы не складываются в одно выражение");
      out.kind = DecodedBiffFormula::Kind::Formula;
      out.formula.expression = std::move(tree_);
    } catch (const DecodeFailure& f) {
      out.kind = DecodedBiffFormula::Kind::Failed;
      out.formula.error = f.reason;
    }
    return out;
  }

 private:
  // A stack entry: the node in tree_ and how deeply its subtree nests, as counted by combine.
  struct Entry {
    uint32_t node;
    uint32_t depth;
  };

  bool biff8() const { return in_.dialect == BiffDialect::Biff8; }

  void push(uint32_t node, uint32_t depth = 1) {
    // Checked on every push, so an over-deep formula fails here during decoding instead of
    // producing a tree.
    if (depth > kMaxNesting) fail("слишком глубокая вложенность");
    stack_.push_back({node, depth});
  }

  // Pops the top n entries, oldest first.
  std::vector<Entry> pop(size_t n) {
    if (stack_.size() < n) fail("лексеме формулы не хватает операндов");
    // Copies the last n entries in stack order, so for A1-B1 the result is {A1, B1}.
    std::vector<Entry> out(stack_.end() - std::ptrdiff_t(n), stack_.end());
    stack_.resize(stack_.size() - n);
    return out;
  }

  // Makes a node over popped entries and pushes it one level deeper. A
  // binary operator's left operand adds no depth: the evaluator and the
  // printer walk chains leaning left (A1+A2+...+A400) in a loop.
  template <typename Make>
  void combine(size_t n, Make make, bool binary = false) {
    const std::vector<Entry> operands = pop(n);
    std::vector<uint32_t> nodes;
    uint32_t depth = 0;
    for (size_t i = 0; i < operands.size(); ++i) {
      nodes.push_back(operands[i].node);
      // For A1+A2+A3, A1+A2 gets depth max(0,1)+1 = 2; adding A3 gives max(2-1,1)+1 = 2, so a
      // left-leaning chain stays at depth 2 however long it is.
      depth = std::max(depth, binary && i == 0 ? operands[i].depth - 1 : operands[i].depth);
    }
    push(make(std::span<const uint32_t>(nodes)), depth + 1);
  }

  void token(uint8_t t) {
    // Tokens 0x03..0x11 are the 15 binary operators, looked up in kBinary by their distance from
    // tAdd.
    if (t >= kAdd && t <= kRange) {
      const Operator op = kBinary[t - kAdd];
      combine(2, [&](auto nodes) { return tree_.add_operator(op, nodes); }, true);
      return;
    }
    switch (t) {
      case kUplus:
      case kUminus:
      case kPercent: {
        const Operator op = t == kUplus ? Operator::Plus : t == kUminus ? Operator::Negate : Operator::Percent;
        combine(1, [&](auto nodes) { return tree_.add_operator(op, nodes); });
        return;
      }
      // Parentheses add no node: the token order already fixes the grouping.
      case kParen:
        return;
      case kMissArg:
        return push(tree_.add_missing());
      case kStr:
        return push(tree_.add_text(short_text()));
      case kAttr:
        return attribute();
      case kErr: {
        const auto code = error_from_biff(tokens_.u8());
        // An error byte with no known meaning becomes #N/A instead of failing the decoding.
        return push(tree_.add_error(code.value_or(ErrorCode::NotAvailable)));
      }
      case kBool:
        return push(tree_.add_boolean(tokens_.u8() != 0));
      case kInt:
        // tInt is unsigned, so it only holds values from 0 to 65535.
        return push(tree_.add_number(tokens_.u16()));
      case kNum:
        return push(tree_.add_number(tokens_.f64()));
      default:
        break;
    }
    // Operand tokens lie in 0x20..0x7F. Keeping the low five bits and setting 0x20 folds the
    // classes together: tRefV 0x44 and tRefA 0x64 both become tRef 0x24.
    if (t < 0x20 || t >= 0x80) fail(unknown_token(t));
    operand(uint8_t((t & 0x1F) | 0x20), t);
  }

  static std::string unknown_token(uint8_t t) {
    // Appends the byte as two upper-case hex digits, high nibble first; 0x9A gives 9A.
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "неизвестная лексема формулы 0x";
    out += digits[t >> 4];
    out += digits[t & 0xF];
    return out;
  }

  void operand(uint8_t base, uint8_t t) {
    switch (base) {
      case kArray:
        // The 7 bytes of tArray itself are skipped; the values are read from the extra stream.
        tokens_.skip(7);
        return array_constant();
      case kFunc:
        return function(tokens_.u16(), std::nullopt);
      case kFuncVar: {
        // The argument count is the low 7 bits of its byte; the top bit of the function number is
        // masked off.
        const uint8_t argc = tokens_.u8() & 0x7F;
        return function(tokens_.u16() & 0x7FFF, argc);
      }
      case kName: {
        const uint16_t number = tokens_.u16();
        // After the 16-bit name number, tName has 2 more bytes in BIFF8 and 12 in BIFF5, which the
        // tree does not use.
        tokens_.skip(biff8() ? 2 : 12);
        const auto name = context_.defined_name(number);
        // An unknown name number gives #NAME? instead of a failure.
        return push(name ? tree_.add_name(*name) : tree_.add_error(ErrorCode::Name));
      }
      case kNameX:
        return external_name();
      case kRef:
      case kRefN:
        // tRefN and tAreaN hold offsets from the formula's cell (in_.row, in_.col) rather than
        // absolute positions.
        return push(tree_.add_reference(cell_reference({}, base == kRefN)));
      case kArea:
      case kAreaN:
        return push(tree_.add_reference(area_reference({}, base == kAreaN)));
      case kRefErr:
        // The deleted reference's bytes are still skipped so the following tokens stay aligned;
        // the operand becomes #REF!.
        tokens_.skip(biff8() ? 4 : 3);
        return push(tree_.add_error(ErrorCode::Reference));
      case kAreaErr:
        tokens_.skip(biff8() ? 8 : 6);
        return push(tree_.add_error(ErrorCode::Reference));
      case kRef3d:
      case kArea3d:
      case kRefErr3d:
      case kAreaErr3d:
        return reference_3d(base);
      // The memory tokens only wrap the reference tokens that follow them.
      case kMemArea:
      case kMemErr:
      case kMemNoMem:
        // Only the memory token's own fields are skipped; the tokens it wraps are then decoded as
        // ordinary tokens.
        return tokens_.skip(6);
      case kMemFunc:
      case kMemAreaN:
      case kMemNoMemN:
        return tokens_.skip(2);
      default:
        fail(unknown_token(t));
    }
  }

  // tAttr: jumps and spaces mean nothing to a tree; tAttrSum is SUM of one
  // argument; tAttrChoose carries a jump table.
  void attribute() {
    const uint8_t options = tokens_.u8();
    const uint16_t data = tokens_.u16();
    // tAttrChoose is followed by data+1 two-byte jump offsets; skipping them lets the next token
    // be read in the right place.
    if (options & kAttrChoose) tokens_.skip((size_t(data) + 1) * 2);
    // Wraps the single top entry in SUM, as a one-argument tFuncVar call would.
    if (options & kAttrSum) combine(1, [&](auto nodes) { return tree_.add_function("SUM", FunctionId::Sum, nodes); });
  }

  void function(uint16_t number, std::optional<uint8_t> argc) {
    // Number 255 with a count is a call by name: the name node is popped together with the
    // arguments and sits oldest among them.
    if (number == kBiffNamedFunction && argc) {
      // The first argument names the function: an add-in, or a function
      // newer than the format ("_xlfn.IFERROR").
      if (*argc == 0) fail("у функции нет имени");
      const std::vector<Entry> operands = pop(*argc);
      const Node& name = tree_.node(operands.front().node);
      if (name.kind != NodeKind::Name) fail("у функции нет имени");
      std::vector<uint32_t> nodes;
      uint32_t depth = 0;
      // Only the real arguments count toward depth; the name entry adds nothing.
      for (size_t i = 1; i < operands.size(); ++i) {
        nodes.push_back(operands[i].node);
        depth = std::max(depth, operands[i].depth);
      }
      std::string text = tree_.text(name);
      const FunctionId id = function_by_name(text);
      return push(tree_.add_function(std::move(text), id, nodes), depth + 1);
    }
    const BiffFunction* f = biff_function(number);
    // A tFunc does not say how many entries to pop, so it needs a table entry with a fixed count.
    // A tFuncVar with an unknown number is still decoded, under a name made from its number.
    if (!f && !argc) fail("неизвестная функция с номером " + std::to_string(number));
    if (f && !argc && f->min_args != f->max_args)
      fail("у функции " + std::string(f->name) + " не указано число аргументов");
    const size_t count = argc ? *argc : f->min_args;
    std::string name = f ? std::string(f->name) : "№" + std::to_string(number);
    const FunctionId id = f ? function_by_name(f->name) : FunctionId::Unknown;
    combine(count, [&](auto nodes) { return tree_.add_function(std::move(name), id, nodes); });
  }

  void external_name() {
    uint16_t extern_index, number;
    // BIFF8: a 2-byte EXTERNSHEET index, a 2-byte name number, then 2 unused bytes. BIFF5: a
    // signed record number, 8 skipped bytes, the number, then 12 skipped bytes.
    if (biff8()) {
      extern_index = tokens_.u16();
      number = tokens_.u16();
      tokens_.skip(2);
    } else {
      extern_index = static_cast<uint16_t>(tokens_.i16());
      tokens_.skip(8);
      number = tokens_.u16();
      tokens_.skip(12);
    }
    const auto name = context_.external_name(extern_index, number);
    // #NAME? when the workbook does not know the name.
    if (!name) return push(tree_.add_error(ErrorCode::Name));
    // A name of another workbook, unless a function call takes it for its name.
    push(tree_.add_name(*name, {SheetSpan::Kind::OtherWorkbook}));
  }

  // ------------------------------------------------------------ references

  uint32_t wrapped(int64_t value, uint32_t modulus) const {
    // A modulo that never goes negative: wrapped(-3, 256) = ((-3 % 256) + 256) % 256 = 253.
    const int64_t m = int64_t(modulus);
    return static_cast<uint32_t>(((value % m) + m) % m);
  }

  // A row and column field pair: BIFF8 keeps the flags in the column's top
  // bits, BIFF5 in the row's. With offsets, relative parts count from the
  // formula's cell, wrapping around the sheet as Excel does.
  CellPoint point(uint16_t row_field, uint16_t col_field, bool offsets) const {
    CellPoint p;
    if (biff8()) {
      // BIFF8: bit 15 marks the row as relative, bit 14 the column, and the low 14 bits hold the
      // column; the row uses all 16 bits.
      p.row_relative = (col_field & 0x8000) != 0;
      p.col_relative = (col_field & 0x4000) != 0;
      p.row = row_field;
      p.col = col_field & 0x3FFF;
      // As an offset, the row field is signed 16-bit: from row 5, 0xFFFF (-1) gives row 4; from
      // row 0 it wraps to row 65535.
      if (offsets && p.row_relative) p.row = wrapped(int64_t(in_.row) + int16_t(row_field), 0x10000);
    } else {
      p.row_relative = (row_field & 0x8000) != 0;
      p.col_relative = (row_field & 0x4000) != 0;
      p.row = row_field & 0x3FFF;
      p.col = col_field & 0xFF;
      // the row offset is a signed 14-bit number
      const int32_t row_offset = (row_field & 0x2000) ? int32_t(row_field & 0x3FFF) - 0x4000 : row_field & 0x3FFF;
      if (offsets && p.row_relative) p.row = wrapped(int64_t(in_.row) + row_offset, 0x4000);
    }
    // the column offset is a signed byte in both
    if (offsets && p.col_relative) p.col = wrapped(int64_t(in_.col) + int8_t(col_field & 0xFF), 0x100);
    return p;
  }

  // A column field: two bytes in BIFF8 (with the flags), one in BIFF5.
  uint16_t column_field() { return biff8() ? tokens_.u16() : tokens_.u8(); }

  Reference cell_reference(SheetSpan sheets, bool offsets) {
    const uint16_t row = tokens_.u16();
    const uint16_t col = column_field();
    const CellPoint p = point(row, col, offsets);
    // A single cell is an area whose two corners are the same point.
    return {sheets, p, p};
  }

  Reference area_reference(SheetSpan sheets, bool offsets) {
    const uint16_t first_row = tokens_.u16(), last_row = tokens_.u16();
    const uint16_t first_col = column_field(), last_col = column_field();
    return {sheets, point(first_row, first_col, offsets), point(last_row, last_col, offsets)};
  }

  void reference_3d(uint8_t base) {
    SheetSpan sheets;
    if (biff8()) {
      // BIFF8 names the sheets through an EXTERNSHEET index; BIFF5 gives a record number and then,
      // after 8 skipped bytes, the first and last sheet.
      sheets = context_.biff8_sheets(tokens_.u16());
    } else {
      const int16_t extern_index = tokens_.i16();
      tokens_.skip(8);
      const int16_t first = tokens_.i16();
      const int16_t last = tokens_.i16();
      sheets = context_.biff5_sheets(extern_index, first, last);
    }
    const bool area = base == kArea3d || base == kAreaErr3d;
    // 3-D references count as offsets only in a shared formula. The reference bytes are read even
    // for the error tokens, so the stream stays aligned.
    const Reference ref = area ? area_reference(sheets, in_.shared) : cell_reference(sheets, in_.shared);
    // Error tokens and sheets the workbook cannot resolve both become #REF!.
    if (base == kRefErr3d || base == kAreaErr3d || sheets.kind == SheetSpan::Kind::Missing)
      return push(tree_.add_error(ErrorCode::Reference));
    push(tree_.add_reference(ref));
  }

  // ----------------------------------------------------------------- texts

  std::string short_text() {
    const uint8_t count = tokens_.u8();
    return biff8() ? unicode_text(tokens_, count) : byte_text(tokens_, count);
  }

  std::string unicode_text(Bytes& bytes, size_t count) {
    // Bit 0 of the flag byte selects 2 bytes per character (UTF-16LE), else 1 byte as Latin-1. The
    // count is in characters, so a wide text of 3 characters takes 6 bytes.
    const bool wide = (bytes.u8() & 0x01) != 0;
    const auto data = bytes.take(wide ? count * 2 : count);
    return wide ? decode_utf16le(data.data(), count) : decode_latin1(data.data(), count);
  }

  std::string byte_text(Bytes& bytes, size_t count) {
    const auto data = bytes.take(count);
    // BIFF5 texts are bytes in the workbook's codepage, taken from in_.codepage.
    return decode_codepage(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), in_.codepage);
  }

  // tArray: its values follow the token array, one array after another.
  void array_constant() {
    // BIFF8 stores the columns less one, BIFF5 the columns (0 for 256).
    size_t cols = extra_.u8();
    // A BIFF8 column byte of 2 means 3 columns; a BIFF5 byte of 0 means 256.
    cols = biff8() ? cols + 1 : (cols == 0 ? 256 : cols);
    size_t rows = extra_.u16();
    // BIFF8 also stores the row count less one.
    if (biff8()) ++rows;
    std::vector<uint32_t> elements;
    // Reads rows*cols values in the order the extra stream holds them, before the tree node is
    // made.
    for (size_t i = 0; i < rows * cols; ++i) elements.push_back(array_value());
    push(tree_.add_array(uint16_t(rows), uint16_t(cols), elements));
  }

  uint32_t array_value() {
    // Each value starts with a type byte. The fixed-size kinds fill 8 bytes after it, so the next
    // type byte stays aligned.
    switch (extra_.u8()) {
      case 0x00:
        extra_.skip(8);
        return tree_.add_missing();
      case 0x01:
        return tree_.add_number(extra_.f64());
      case 0x02:
        // A text has no fixed size: a 2-byte character count (BIFF8) or a 1-byte byte count
        // (BIFF5), then the characters.
        if (biff8()) return tree_.add_text(unicode_text(extra_, extra_.u16()));
        return tree_.add_text(byte_text(extra_, extra_.u8()));
      case 0x04: {
        const bool v = extra_.u8() != 0;
        extra_.skip(7);
        return tree_.add_boolean(v);
      }
      case 0x10: {
        const auto code = error_from_biff(extra_.u8());
        extra_.skip(7);
        return tree_.add_error(code.value_or(ErrorCode::NotAvailable));
      }
      default:
        fail("неизвестное значение в массиве");
    }
  }

  // Held by reference: the formula's bytes and the context must outlive the Decoder.
  const BiffFormula& in_;
  const BiffFormulaContext& context_;
  Bytes tokens_;
  Bytes extra_;
  // Operand stack for the reverse Polish evaluation; the nodes it refers to live in tree_.
  std::vector<Entry> stack_;
  Expression tree_;
};

}  // namespace

// A fresh Decoder on each call, so no stack or tree state carries over between formulas.
DecodedBiffFormula decode_biff_formula(const BiffFormula& input, const BiffFormulaContext& context) {
  return Decoder(input, context).run();
}

}  // namespace vers::engine::formula
