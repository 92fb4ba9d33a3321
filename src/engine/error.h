// The one failure type of the workbook engine: a kind, which callers and
// tests tell failures apart by, and a message meant for the user (UTF-8,
// Russian) that names the file, table, column or position at fault.
#pragma once

#include <stdexcept>
#include <string>

namespace vers::engine {

enum class ErrorKind {
  MissingFile,        // no file at that path
  NotRegularFile,     // a folder, a pipe, a device ...
  Unreadable,         // no access, an I/O error, a symlink loop, a name too long
  ChangedWhileRead,   // another program cut the file short while it was read
  NotWorkbook,        // empty, or of a format the engine does not read
  Damaged,            // the container or the records break their format
  PasswordProtected,  // encrypted under a password other than the default one
  LimitExceeded,      // more than a bound of limits.h allows
  MissingSheet,       // a sheet number past the workbook's sheets
  MissingTable,       // no defined name or sheet of that name, or not one area
  MissingColumn,      // a statement names a column its table lacks
  StatementError,     // a statement that does not parse or cannot be evaluated
  Connection,         // the connection string, or no connection open
  Query,              // a query used out of turn (closed, no current record)
};

class EngineError : public std::runtime_error {
 public:
  EngineError(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// The failure of a file that another program changed (cut short) while it
// was being read.
[[noreturn]] inline void throw_changed_while_read(const std::string& book) {
  throw EngineError(ErrorKind::ChangedWhileRead, "Не удалось прочитать файл «" + book + "»: он изменился при чтении");
}

}  // namespace vers::engine
