#include "engine/biff/shared_strings.h"

#include <algorithm>
#include <utility>

#include "engine/biff/messages.h"
#include "engine/biff/record_types.h"
#include "engine/cfb/little_endian.h"
#include "engine/limits.h"

namespace vers::engine::biff {

void SharedStrings::read(std::vector<Record> records, const std::string& book) {
  book_ = book;
  if (records.empty()) throw_damaged(book, "таблица строк пуста");
  offset_ = records.front().offset;
  std::vector<std::span<const uint8_t>> fragments;
  for (const Record& r : records) fragments.push_back(r.data);
  cursor_.start(std::move(fragments));
  starts_.clear();
  try {
    cursor_.skip(4);  // total number of references to the table
    stated_ = cursor_.u32();
  } catch (const RecordCursor::Truncated&) {
    throw_damaged(book, describe_record(record::kSst, offset_) + " (таблица строк) обрезана");
  }
  next_ = cursor_.position();
  complete_ = false;
}

bool SharedStrings::has(size_t index) const {
  if (index >= starts_.size() && !complete_) find_through(index);
  return index < starts_.size();
}

std::string SharedStrings::at(size_t index) const {
  if (!has(index)) throw_damaged(book_, "в таблице строк нет строки " + std::to_string(index + 1));
  std::string text;
  cursor_.seek(starts_[index]);
  try {
    cursor_.read_unicode_string(true, text);
  } catch (const RecordCursor::Truncated&) {
    // has() passed over this very text, so this is never met; should the
    // two ever part, the failure stays a clean one.
    throw_damaged(book_, "таблица строк обрывается на строке " + std::to_string(index + 1));
  }
  return text;
}

// Finds the starts of the texts after the last one found front to back,
// up to that of the text with that number, or of the last text the
// records hold.
void SharedStrings::find_through(size_t index) const {
  cursor_.seek(next_);
  // Every text takes at least 3 bytes.
  if (starts_.empty()) starts_.reserve(std::min(stated_, cursor_.remaining() / 3));
  while (starts_.size() <= index) {
    if (cursor_.at_end()) {
      complete_ = true;
      break;
    }
    const Position start = cursor_.position();
    try {
      cursor_.skip_unicode_string(true);
    } catch (const RecordCursor::Truncated&) {
      if (starts_.size() >= stated_) {  // trailing bytes after the stated texts
        complete_ = true;
        break;
      }
      throw_damaged(book_, "таблица строк обрывается на строке " + std::to_string(starts_.size() + 1) + " из " +
                               std::to_string(stated_));
    }
    starts_.push_back(start);
    limits::check_count(book_, starts_.size(), limits::kMaxSharedStrings, "строк в таблице строк");
  }
  next_ = cursor_.position();  // of no use once complete
}

}  // namespace vers::engine::biff
