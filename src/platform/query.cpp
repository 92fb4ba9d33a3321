/*
 * Runs a parsed SELECT over the connection's workbook and keeps its rows, with a cursor over them,
 * in a Result the query owns. Every read goes through that Result, so a closed query throws or
 * answers empty instead of touching the connection. Column positions are resolved by
 * engine::find_column and cached by their exact spelling. The filter text and its switch live on
 * the query: open() applies them to a new cursor, and set_filter and set_filtered apply them to an
 * open one, restoring the previous setting when parsing or applying throws.
 */
#include "platform/query.h"

#include <utility>

#include "engine/error.h"
#include "engine/statement/evaluate.h"
#include "engine/statement/parser.h"
#include "engine/statement/row_cursor.h"
#include "platform/connection.h"
#include "platform/data_source_error.h"

namespace vers::platform {

struct Query::Result {
  engine::RowCursor cursor;
  std::string workbook;  // the path of the workbook read, named in failures
  // Column names asked for and their positions, spelled as asked: a report
  // reads the same few columns on every row, and a name found once need not
  // be looked for again ignoring case.
  std::vector<std::pair<std::string, size_t>> asked;
};

namespace {

[[noreturn]] void throw_closed() { throw engine::EngineError(engine::ErrorKind::Query, "Запрос не открыт: у него нет записей"); }

}  // namespace

Query::Query(Connection& connection) : connection_(connection) {}
Query::~Query() = default;

void Query::set_sql(std::string text) {
  close();
  sql_ = std::move(text);
}

void Query::open() {
  if (active()) return;
  if (!connection_.connected()) throw engine::EngineError(engine::ErrorKind::Connection, "Нет подключения к книге: запрос не выполнить");
  // result_ is assigned only after the lambda returns, so a failed parse or table lookup leaves
  // the query closed.
  result_ = naming_workbook(connection_.workbook_path(), [&] {
    engine::SelectStatement statement = engine::parse_statement(sql_);
    engine::StatementResult rows(statement, connection_.table(statement.table));
    auto result =
        std::make_unique<Result>(Result{engine::RowCursor(std::move(rows)), connection_.workbook_path(), {}});
    // The filter text is parsed only when the filter is on, so text set while it is off is checked
    // at the next open or set_filtered(true).
    if (filtered_) result->cursor.set_filter(engine::parse_condition(filter_));
    return result;
  });
}

void Query::close() { result_.reset(); }

bool Query::active() const { return result_ != nullptr; }

bool Query::is_empty() const { return !result_ || result_->cursor.is_empty(); }

bool Query::eof() const { return !result_ || result_->cursor.eof(); }

void Query::next() {
  if (!result_) throw_closed();
  result_->cursor.next();
}

const std::vector<std::string>& Query::column_names() const {
  static const std::vector<std::string> kNone;
  return result_ ? result_->cursor.result().columns() : kNone;
}

size_t Query::column_index(std::string_view column) const {
  if (!result_) throw_closed();
  // A name asked before with the same bytes returns its cached position at once; another spelling
  // of the same column searches again and gets its own entry.
  for (const auto& [name, index] : result_->asked)
    if (name == column) return index;
  std::optional<size_t> index = engine::find_column(column_names(), column);
  if (!index) {
    throw DataSourceError(engine::ErrorKind::MissingColumn, result_->workbook,
                          "В результате запроса к таблице «" + result_->cursor.result().name() + "» нет столбца «" +
                              std::string(column) + "»");
  }
  constexpr size_t kNamesKept = 16;  // more than any report reads
  // Past 16 entries, further names are still found but not cached.
  if (result_->asked.size() < kNamesKept) result_->asked.emplace_back(std::string(column), *index);
  return *index;
}

std::string Query::field_text(std::string_view column) const { return field_text(column_index(column)); }

std::string Query::field_text(size_t index) const { return engine::to_text(field_value(index)); }

engine::Value Query::field_value(std::string_view column) const { return field_value(column_index(column)); }

engine::Value Query::field_value(size_t index) const {
  if (!result_) throw_closed();
  // The column check comes before the eof test, so a bad index throws even past the last row; only
  // a valid column there gives a Null Value.
  if (index >= column_names().size()) {
    throw DataSourceError(engine::ErrorKind::MissingColumn, result_->workbook,
                          "В результате запроса нет столбца с номером " + std::to_string(index) + ": столбцов " +
                              std::to_string(column_names().size()));
  }
  if (result_->cursor.eof()) return engine::Value();
  engine::Value scratch;
  return result_->cursor.value(index, scratch);
}

std::string Query::field_as_string(std::string_view column) const {
  // column_index throws for a closed query, so result_ is non-null for the eof test below.
  size_t index = column_index(column);
  if (result_->cursor.eof()) {
    throw DataSourceError(engine::ErrorKind::Query, result_->workbook,
                          "Нет текущей записи: значение столбца «" + std::string(column) + "» не прочитать");
  }
  engine::Value scratch;
  const engine::Value& value = result_->cursor.value(index, scratch);
  if (value.is_null()) {
    throw DataSourceError(engine::ErrorKind::Query, result_->workbook,
                          "Столбец «" + std::string(column) + "» текущей записи не содержит значения");
  }
  if (value.is_not_computed()) {
    throw DataSourceError(engine::ErrorKind::Query, result_->workbook,
                          "Значение столбца «" + std::string(column) + "» текущей записи не вычислено: " +
                              value.reason());
  }
  return engine::to_text(value);
}

void Query::set_filter(std::string text) {
  // The old text is kept so that a filter that fails to parse or apply leaves filter_ as it was.
  std::string previous = std::exchange(filter_, std::move(text));
  if (!filtered_) return;  // the text waits for the filter to be switched on
  try {
    apply_filter();
  } catch (...) {
    filter_ = std::move(previous);
    throw;
  }
}

void Query::set_filtered(bool on) {
  // Switching off also goes through apply_filter, which hands the cursor nullopt, making the first
  // row current.
  bool previous = std::exchange(filtered_, on);
  try {
    apply_filter();
  } catch (...) {
    filtered_ = previous;
    throw;
  }
}

void Query::apply_filter() {
  if (!result_) return;  // an open() applies it
  naming_workbook(result_->workbook, [&] {
    result_->cursor.set_filter(filtered_ ? engine::parse_condition(filter_) : std::nullopt);
  });
}

}  // namespace vers::platform
