/*
 * Keeps one workbook session: connect() parses the connection string, accepts only the known DSN,
 * opens the workbook DBQ names and builds the Calculation its tables share. table() loads each
 * table once and caches it by folded name until disconnect. Setting the string and connecting both
 * tear down the old session first.
 */
#include "platform/connection.h"

#include <map>

#include "engine/calculation.h"
#include "engine/case_fold.h"
#include "engine/error.h"
#include "engine/table.h"
#include "engine/workbook.h"
#include "platform/connection_string.h"
#include "platform/data_source_error.h"

namespace vers::platform {

// Tables read through this connection, by their name folded to lower case:
// each is read from the workbook once.
struct Connection::TableCache {
  // Keys are folded by table(), so "Sheet1$" and "SHEET1$" share one entry.
  std::map<std::string, std::shared_ptr<const engine::Table>, std::less<>> tables;
};

Connection::Connection() : tables_(std::make_unique<TableCache>()) {}
Connection::~Connection() = default;

void Connection::set_connection_string(std::string text) {
  // The string describes the open workbook: a new one ends the old session.
  disconnect();
  connection_string_ = std::move(text);
}

void Connection::connect() {
  // Disconnecting first means a parse or open failure below leaves the connection closed, not
  // still on the old workbook.
  disconnect();
  ConnectionString parsed = ConnectionString::parse(connection_string_);
  std::optional<std::string> dsn = parsed.value("DSN");
  if (!dsn || dsn->empty()) throw engine::EngineError(engine::ErrorKind::Connection, "В строке подключения не указан источник данных (DSN)");
  if (!engine::equal_ignoring_case(*dsn, kDataSourceName)) {
    throw engine::EngineError(engine::ErrorKind::Connection, "Источник данных «" + *dsn + "» не найден: доступен только источник «" +
                              std::string(kDataSourceName) + "»");
  }
  std::optional<std::string> path = parsed.value("DBQ");
  if (!path || path->empty()) throw engine::EngineError(engine::ErrorKind::Connection, "В строке подключения не указан файл книги (DBQ)");
  workbook_ = engine::open_workbook(*path);
  // Set only once the open has succeeded.
  workbook_path_ = *path;
  // The mode is fixed here, which is why set_recalculate_all waits for the next connect.
  calculation_ = std::make_unique<engine::Calculation>(
      *workbook_, recalculate_all_ ? engine::Calculation::Mode::Everything : engine::Calculation::Mode::WhereNeeded);
}

void Connection::disconnect() {
  calculation_.reset();  // before the workbook it reads
  workbook_.reset();
  workbook_path_.clear();
  // Tables a query still shares stay alive through their shared_ptr.
  tables_->tables.clear();
}

std::shared_ptr<const engine::Table> Connection::table(std::string_view name) {
  if (!connected()) throw engine::EngineError(engine::ErrorKind::Connection, "Нет подключения к книге: таблицу «" + std::string(name) + "» не прочитать");
  std::string key = engine::fold_case(name);
  auto found = tables_->tables.find(key);
  if (found != tables_->tables.end()) return found->second;
  // A failure is renamed after the workbook and nothing is cached, since the emplace runs only
  // after a successful load.
  auto table = naming_workbook(workbook_path_, [&] {
    return std::make_shared<const engine::Table>(engine::load_table(*workbook_, name, *calculation_));
  });
  return tables_->tables.emplace(std::move(key), std::move(table)).first->second;
}

const engine::Differences& Connection::recalculation_differences() const {
  static const engine::Differences kNone;
  return calculation_ ? calculation_->differences() : kNone;
}

}  // namespace vers::platform
