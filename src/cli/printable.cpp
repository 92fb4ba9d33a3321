#include "cli/printable.h"

#include "engine/codepage.h"

namespace vers::cli {
namespace {

void append_hex_escape(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

const char* named_escape(char32_t c) {
  switch (c) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\\': return "\\\\";
    default: return nullptr;
  }
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The decoder is lenient; well-formed UTF-8 also has each code point in its
// shortest form, no surrogate and nothing past U+10FFFF.
bool well_formed(char32_t c, size_t length) {
  if (c == 0xFFFD) return length == 3;  // a broken sequence gives it for one byte
  const size_t shortest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  return length == shortest && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const char32_t c = engine::next_code_point(text, pos);
    const std::string_view bytes = text.substr(start, pos - start);
    if (well_formed(c, bytes.size())) {
      if (const char* escape = named_escape(c)) {
        out += escape;
        continue;
      }
      if (!is_control(c)) {
        out += bytes;
        continue;
      }
    }
    for (char byte : bytes) append_hex_escape(out, static_cast<unsigned char>(byte));
  }
  return out;
}

}  // namespace vers::cli
