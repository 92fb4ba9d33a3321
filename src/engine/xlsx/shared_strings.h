// The shared string table of an Office Open XML workbook, held for the
// cells to refer to by index: the member is parsed once, in whatever
// encoding it declares, and every string kept. Rich text runs are joined;
// phonetic runs are not part of the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vers::engine::zip {
class Archive;
}

namespace vers::engine::xlsx {

class SharedStrings {
 public:
  SharedStrings() = default;

  // Reads the member. Throws EngineError when it is damaged, or holds more
  // strings or text than limits.h allows.
  static SharedStrings read(const zip::Archive& archive, const std::string& member);

  // The same for a document in memory; what names it in messages.
  static SharedStrings parse(std::string_view document, const std::string& what);

  size_t size() const { return ends_.size(); }

  // The string at index (< size()).
  std::string_view at(size_t index) const;

 private:
  friend class StringsHandler;
  std::string texts_;         // every string, one after the other
  std::vector<size_t> ends_;  // where each ends in texts_
};

}  // namespace vers::engine::xlsx
