/*
 * Prefixes the message with the workbook's name in «» and passes it, with the engine failure's
 * kind, to engine::EngineError.
 */
#include "platform/data_source_error.h"

namespace vers::platform {
namespace {

std::string naming(const std::string& workbook, const std::string& message) {
  std::string text = "Книга «";
  text += workbook;
  text += "»: ";
  text += message;
  return text;
}

}  // namespace

DataSourceError::DataSourceError(engine::ErrorKind kind, const std::string& workbook, const std::string& message)
    : engine::EngineError(kind, naming(workbook, message)) {}

}  // namespace vers::platform
