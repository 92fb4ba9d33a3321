// The database connection that a form workbook is read through: a connection
// string, connect and disconnect, shaped like the connection component the
// run is written against. Connecting opens the workbook that DBQ names.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vers::engine {
class Workbook;
class Calculation;
struct Differences;
struct Table;
}  // namespace vers::engine

namespace vers::platform {

// The only data source name a connection string may name.
inline constexpr std::string_view kDataSourceName = "DataVELM";

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // "DSN=DataVELM;DBQ=<workbook path>;DefaultDir=<dir>;": key=value pairs
  // joined by ';', a value may be enclosed in {} with }} inside for }
  // (platform/connection_string.h). A connection that is connected is
  // disconnected first: the string always describes the open workbook.
  void set_connection_string(std::string text);
  const std::string& connection_string() const { return connection_string_; }

  // Opens the workbook. Throws engine::EngineError (message in Russian,
  // naming the file) when the string is malformed, names another data
  // source, or the workbook cannot be opened. Connecting while connected
  // reconnects.
  void connect();
  // Closes the workbook; does nothing when not connected.
  void disconnect();
  bool connected() const { return workbook_ != nullptr; }

  // The path of the open workbook, as DBQ names it; empty when not
  // connected.
  const std::string& workbook_path() const { return workbook_path_; }

  // Whether every formula a table reads is computed, whatever the file
  // saved (vers-check --recalc), or only the formulas whose saved results
  // cannot be trusted (engine/calculation.h). Takes effect at the next
  // connect.
  void set_recalculate_all(bool all) { recalculate_all_ = all; }
  bool recalculate_all() const { return recalculate_all_; }

  // With recalculate_all: the formula cells of the tables read since
  // connecting whose saved results differ from the computed ones. None when
  // not connected.
  const engine::Differences& recalculation_differences() const;

  // The table a statement names: a defined name of the workbook, or a whole
  // sheet written [Sheet$], its formula cells computed where they are to be.
  // Read once per connection and kept; a query's result shares it, so it
  // outlives a disconnect. Throws
  // engine::EngineError when not connected, and a DataSourceError naming
  // the workbook when the table cannot be read.
  std::shared_ptr<const engine::Table> table(std::string_view name);

 private:
  struct TableCache;
  std::string connection_string_;
  std::string workbook_path_;
  std::unique_ptr<engine::Workbook> workbook_;
  std::unique_ptr<engine::Calculation> calculation_;  // of workbook_, shared by its tables
  bool recalculate_all_ = false;
  std::unique_ptr<TableCache> tables_;
};

}  // namespace vers::platform
