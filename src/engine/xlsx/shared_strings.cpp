/*
 * Builds a SharedStrings table by streaming the shared strings XML through StringsHandler. The
 * handler tracks the depth at which si, rPh and t opened. It collects the text of t elements
 * inside each si, skips those under an rPh, and appends the joined text to the table when the si
 * closes. The table keeps every string back to back in texts_ with end offsets in ends_, so at()
 * slices by index. String length, string count and total bytes are checked while reading.
 */
#include "engine/xlsx/shared_strings.h"

#include "engine/error.h"
#include "engine/limits.h"
#include "engine/xlsx/x_escapes.h"
#include "engine/xml/xml_reader.h"
#include "engine/zip/zip_archive.h"

namespace vers::engine::xlsx {

// Gathers the text of each si element: its text runs joined, without the
// phonetic runs.
class StringsHandler : public xml::Handler {
 public:
  StringsHandler(SharedStrings& table, std::string file, std::string what)
      : table_(table), file_(std::move(file)), what_(std::move(what)) {}

  // Each depth field holds the depth its element opened at, and zero means "not inside". A t under
  // an rPh is not marked because phonetic_depth_ is already set. An si nested inside another si is
  // not treated as a new string.
  void start_element(const xml::Name& name, const xml::Attributes&) override {
    ++depth_;
    if (name.local == "si" && !si_depth_) {
      si_depth_ = depth_;
      text_.clear();
    } else if (si_depth_ && name.local == "rPh" && !phonetic_depth_) {
      phonetic_depth_ = depth_;
    } else if (si_depth_ && !phonetic_depth_ && name.local == "t") {
      t_depth_ = depth_;
    }
  }

  // The markers are tested in the order t, rPh, si, so only the element ending at this depth is
  // cleared. add runs once per closed si.
  void end_element(const xml::Name&) override {
    if (depth_ == t_depth_) {
      t_depth_ = 0;
    } else if (depth_ == phonetic_depth_) {
      phonetic_depth_ = 0;
    } else if (depth_ == si_depth_) {
      si_depth_ = 0;
      add();
    }
    --depth_;
  }

  void text(std::string_view chars) override {
    if (!t_depth_) return;
    text_ += chars;
    if (text_.size() > limits::kMaxCellText)
      limits::exceeded(file_, "текст строки " + std::to_string(table_.size() + 1) + " таблицы строк длиннее " +
                                  limits::in_mib(limits::kMaxCellText));
  }

 private:
  // The _x escapes are decoded before the total-size check, so kMaxSharedStringBytes applies to
  // the decoded text.
  void add() {
    limits::check_count(file_, table_.ends_.size() + 1, limits::kMaxSharedStrings, "строк в таблице строк");
    if (text_.find("_x") != std::string::npos) decode_x_escapes(text_);
    if (table_.texts_.size() + text_.size() > limits::kMaxSharedStringBytes)
      limits::exceeded(file_, "текст таблицы строк длиннее " + limits::in_mib(limits::kMaxSharedStringBytes));
    table_.texts_ += text_;
    table_.ends_.push_back(table_.texts_.size());
  }

  SharedStrings& table_;
  std::string file_;
  std::string what_;
  std::string text_;
  int depth_ = 0, si_depth_ = 0, t_depth_ = 0, phonetic_depth_ = 0;
};

SharedStrings SharedStrings::read(const zip::Archive& archive, const std::string& member) {
  SharedStrings table;
  auto stream = archive.open(member);
  StringsHandler handler(table, archive.display_name(), stream->what());
  xml::parse(*stream, handler);
  return table;
}

SharedStrings SharedStrings::parse(std::string_view document, const std::string& what) {
  SharedStrings table;
  StringsHandler handler(table, what, what);
  xml::parse(document, what, handler);
  return table;
}

// Example: strings "ab", "" and "c" give texts_ "abc" and ends_ {2, 2, 3}. at(1) starts at 2 with
// length 0, which gives "".
std::string_view SharedStrings::at(size_t index) const {
  const size_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(texts_).substr(begin, ends_[index] - begin);
}

}  // namespace vers::engine::xlsx
