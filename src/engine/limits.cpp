#include "engine/limits.h"

#include "engine/error.h"

namespace vers::engine::limits {

void exceeded(const std::string& file, const std::string& what) {
  std::string message = "Файл «";
  message += file;
  message += "» не читается: ";
  message += what;
  message += " — это больше, чем бывает в настоящей книге";
  throw EngineError(ErrorKind::LimitExceeded, message);
}

void check_count(const std::string& file, size_t count, size_t limit, const char* noun) {
  if (count <= limit) return;
  std::string what = "в книге больше ";
  what += std::to_string(limit);
  what += ' ';
  what += noun;
  exceeded(file, what);
}

}  // namespace vers::engine::limits
