// The cost of formulas: parsing the 15,000 check formulas of a large form
// (Excel's text, OpenFormula, BIFF8 tokens) and computing them over its
// data, each check reading a row of ten cells. The workbook is held in
// memory, so the figures are the formula engine's alone.
//
//   vers_formula_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/engine/formula_memory_book.h"
#include "engine/formula/biff_decoder.h"
#include "engine/formula/evaluator.h"
#include "engine/formula/text_parser.h"

namespace {

using namespace vers::engine::formula;

constexpr uint32_t kChecks = 15000;
constexpr uint32_t kDataRows = 1000;
const std::vector<std::string> kSheets = {"Данные", "Контроль"};

// Three shapes of control formula, over row r of the data (1-based).
std::string excel_check(uint32_t i) {
  const std::string r = std::to_string(i % kDataRows + 1);
  switch (i % 3) {
    case 0: return "IF(ROUND(SUM(Данные!B" + r + ":J" + r + "),2)<>Данные!A" + r + ",1,0)";
    case 1: return "IF(AND(Данные!B" + r + ">=0,Данные!C" + r + "<=Данные!B" + r + "),0,1)";
    default: return "IF(Данные!D" + r + "+Данные!E" + r + "-Данные!F" + r + "=Данные!G" + r + ",0,1)";
  }
}

std::string openformula_check(uint32_t i) {
  const std::string r = std::to_string(i % kDataRows + 1);
  return "of:=IF(ROUND(SUM([$Данные.B" + r + ":.J" + r + "]);2)<>[$Данные.A" + r + "];1;0)";
}

// IF(ROUND(SUM(Данные!Br:Jr),2)<>Данные!Ar,1,0) in BIFF8 tokens.
std::vector<uint8_t> biff_check(uint32_t i) {
  const uint16_t row = uint16_t(i % kDataRows);
  const uint8_t lo = uint8_t(row), hi = uint8_t(row >> 8);
  return {0x3B, 0, 0, lo, hi, lo, hi, 1, 0xC0, 9, 0xC0,  // Area3d Данные!Br:Jr
          0x19, 0x10, 0, 0,                              // SUM
          0x1E, 2, 0, 0x41, 27, 0,                       // ROUND(..., 2)
          0x3A, 0, 0, lo, hi, 0, 0xC0,                   // Ref3d Данные!Ar
          0x0E,                                          // <>
          0x1E, 1, 0, 0x1E, 0, 0, 0x42, 3, 1, 0};        // IF(..., 1, 0)
}

class OneSheet : public BiffFormulaContext {
 public:
  SheetSpan biff8_sheets(uint16_t index) const override { return SheetSpan::sheet(index); }
  SheetSpan biff5_sheets(int16_t, int16_t first, int16_t last) const override {
    return {SheetSpan::Kind::Sheets, uint32_t(first), uint32_t(last)};
  }
  std::optional<std::string> defined_name(uint16_t) const override { return std::nullopt; }
  std::optional<std::string> external_name(uint16_t, uint16_t) const override { return std::nullopt; }
};

void ParseExcelText(benchmark::State& state) {
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < kChecks; ++i) texts.push_back(excel_check(i));
  for (auto _ : state)
    for (const std::string& t : texts) benchmark::DoNotOptimize(parse_excel_formula(t, kSheets));
  state.SetItemsProcessed(int64_t(state.iterations()) * kChecks);
}
BENCHMARK(ParseExcelText)->Unit(benchmark::kMillisecond);

void ParseOpenFormula(benchmark::State& state) {
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < kChecks; ++i) texts.push_back(openformula_check(i));
  for (auto _ : state)
    for (const std::string& t : texts) benchmark::DoNotOptimize(parse_openformula(t, kSheets));
  state.SetItemsProcessed(int64_t(state.iterations()) * kChecks);
}
BENCHMARK(ParseOpenFormula)->Unit(benchmark::kMillisecond);

void DecodeBiff8(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> tokens;
  for (uint32_t i = 0; i < kChecks; ++i) tokens.push_back(biff_check(i));
  const OneSheet context;
  for (auto _ : state) {
    for (const auto& t : tokens) {
      BiffFormula in;
      in.tokens = t;
      benchmark::DoNotOptimize(decode_biff_formula(in, context));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kChecks);
}
BENCHMARK(DecodeBiff8)->Unit(benchmark::kMillisecond);

// All the checks computed, each through a fresh evaluator per iteration:
// every data cell is read once and every check formula computed.
void ComputeChecks(benchmark::State& state) {
  MemoryBook book(kSheets);
  for (uint32_t r = 0; r < kDataRows; ++r) {
    book.set(0, r, 0, FormulaValue::number(r * 9.0 + 4.5));
    for (uint32_t c = 1; c < 10; ++c) book.set(0, r, c, FormulaValue::number(r + c * 0.1));
  }
  for (uint32_t i = 0; i < kChecks; ++i) book.set_formula(1, i, 5, excel_check(i));
  for (auto _ : state) {
    Evaluator evaluator(book);
    double failed = 0;
    for (uint32_t i = 0; i < kChecks; ++i) {
      const FormulaValue v = evaluator.compute_cell(1, i, 5);
      failed += v.is_number() ? v.as_number() : 0;
    }
    benchmark::DoNotOptimize(failed);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kChecks);
}
BENCHMARK(ComputeChecks)->Unit(benchmark::kMillisecond);

}  // namespace
