// The globals of a stream whose shared string table is held back (not yet
// readable, as WorkbookStream leaves it until a text is looked for): the walk
// over the globals never reads the held records, not even their headers, and
// each text reads as in the stream read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/biff/record_types.h"
#include "engine/biff/workbook_globals.h"
#include "engine/crypto_streams.h"

namespace vers::engine::biff {
namespace {

using crypto::testing::fixture_stream;
using crypto::testing::RawRecord;
using crypto::testing::records_of;

TEST(BiffHeldStrings, HeldRecordsAreNeverReadBeforeTheyArePrepared) {
  for (const char* fixture : {"engine_biff_long.xls", "engine_biff_names.xls"}) {
    SCOPED_TRACE(fixture);
    const std::vector<uint8_t> original = fixture_stream(fixture);
    const WorkbookGlobals whole = read_workbook_globals(original, "книга.xls");

    // The SST record and the CONTINUE records after it, whose bytes, headers
    // included, are garbage until prepared.
    std::vector<uint8_t> garbled = original;
    HeldStrings held;
    bool in_strings = false;
    for (const RawRecord& r : records_of(original)) {
      if (r.type == record::kEof) break;
      in_strings = r.type == record::kSst || (in_strings && r.type == record::kContinue);
      if (!in_strings) continue;
      held.records.push_back({r.type, std::span<const uint8_t>(garbled).subspan(r.offset + 4, r.data.size()), r.offset});
      std::fill(garbled.begin() + ptrdiff_t(r.offset), garbled.begin() + ptrdiff_t(r.offset + 4 + r.data.size()), 0xFF);
    }
    ASSERT_FALSE(held.records.empty());
    if (std::string(fixture) == "engine_biff_long.xls") {
      ASSERT_GT(held.records.size(), 1u) << "no CONTINUE records";
    }
    const std::vector<Record> records = held.records;
    held.prepare = [&](size_t n) {
      const size_t from = records[n].offset, to = from + 4 + records[n].data.size();
      std::copy(original.begin() + ptrdiff_t(from), original.begin() + ptrdiff_t(to), garbled.begin() + ptrdiff_t(from));
    };

    const WorkbookGlobals globals = read_workbook_globals(garbled, "книга.xls", std::move(held));
    ASSERT_EQ(globals.sheets.size(), whole.sheets.size());
    size_t texts = 0;
    for (; whole.strings.has(texts); ++texts) {
      ASSERT_TRUE(globals.strings.has(texts)) << texts;
      EXPECT_EQ(globals.strings.at(texts), whole.strings.at(texts)) << texts;
    }
    EXPECT_GT(texts, 0u);
  }
}

}  // namespace
}  // namespace vers::engine::biff
