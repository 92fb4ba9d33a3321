// A failure of the data source while it reads an open workbook: a table
// the workbook lacks, a column a result lacks, a value that is not there.
// Its message names the workbook first, so that among many documents
// checked in one run the user can tell which one failed.
#pragma once

#include <string>

#include "engine/error.h"

namespace vers::platform {

class DataSourceError : public engine::EngineError {
 public:
  // "Книга «<workbook>»: <message>", of the engine's kind.
  DataSourceError(engine::ErrorKind kind, const std::string& workbook, const std::string& message);
};

// Runs `step`; an engine failure in it, unless it names the workbook
// already, leaves as a DataSourceError of its kind naming `workbook`. An empty
// `workbook` (none is open) leaves the failure as it is.
template <typename Step>
decltype(auto) naming_workbook(const std::string& workbook, Step&& step) {
  try {
    return step();
  } catch (const DataSourceError&) {
    throw;
  } catch (const engine::EngineError& failure) {
    if (workbook.empty()) throw;
    throw DataSourceError(failure.kind(), workbook, failure.what());
  }
}

}  // namespace vers::platform
