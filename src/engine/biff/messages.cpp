/*
 * Builds the engine's Russian-language error messages and throws them as EngineError, with kind
 * Damaged, PasswordProtected or NotWorkbook, each naming the workbook. describe_record formats a
 * record's type in hex and its stream offset for use inside damage messages.
 */
#include "engine/biff/messages.h"

#include <cstdio>

#include "engine/error.h"

namespace vers::engine::biff {

void throw_damaged(const std::string& book, const std::string& what) {
  throw EngineError(ErrorKind::Damaged, "Книга «" + book + "» повреждена: " + what);
}

std::string describe_record(uint16_t type, size_t offset) {
  char text[64];
  // snprintf truncates rather than overruns should the text not fit the 64 bytes.
  std::snprintf(text, sizeof text, "запись 0x%04X по смещению %zu", static_cast<unsigned>(type), offset);
  return text;
}

}  // namespace vers::engine::biff

namespace vers::engine::biff {

void throw_password_protected(const std::string& book) { throw EngineError(ErrorKind::PasswordProtected, "Книга «" + book + "» защищена паролем"); }

void throw_old_format(const std::string& book) {
  throw EngineError(ErrorKind::NotWorkbook, "Книга «" + book +
                    "» сохранена в формате Excel 2.x–4.0, который не поддерживается: сохраните её в формате "
                    "Excel 97–2003");
}

}  // namespace vers::engine::biff
