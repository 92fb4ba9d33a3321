// The shared string table (SST) of a BIFF8 workbook: every text that cells
// refer to by number. Opening a workbook reads only the table's counts.
// Where a text starts (its length and flags tell how far it reaches) is
// found when a cell asks for it, front to back as far as that text, and the
// text is decoded then. So a table of many thousands of strings costs
// little when only a few areas of the workbook are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/biff/record_cursor.h"
#include "engine/biff/record_reader.h"

namespace vers::engine::biff {

class SharedStrings {
 public:
  // Takes in the SST record and its CONTINUE records, which must outlive
  // this table, and reads the counts. Throws EngineError when they are cut
  // off.
  void read(std::vector<Record> records, const std::string& book);

  // Whether the table holds a text of that number. The count the record
  // states is not trusted: every text the records hold counts. Throws
  // EngineError naming the text when one is cut off by the end of the
  // records before this one is found, unless the stated count was already
  // reached (bytes after the last text). So a text found always decodes.
  bool has(size_t index) const;

  // The text with that number, for which has() was true, as UTF-8.
  std::string at(size_t index) const;

 private:
  using Position = RecordCursor::Position;

  void find_through(size_t index) const;

  std::string book_;   // for messages
  size_t offset_ = 0;  // of the SST record, for messages
  size_t stated_ = 0;  // the count of texts the record states

  // Finding starts and decoding move the cursor and fill in what is found;
  // the table's content never changes.
  mutable RecordCursor cursor_;
  // Found front to back: the starts of the first texts.
  mutable std::vector<Position> starts_;
  mutable Position next_;         // where the next text starts
  mutable bool complete_ = true;  // every start is found (none: no table read)
};

}  // namespace vers::engine::biff
