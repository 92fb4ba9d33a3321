// The shared string table does not trust the count it states, and finds
// each text's start without decoding it: a text decodes the same whichever
// order the cells ask for them in, wherever the record breaks fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/biff/record_types.h"
#include "engine/biff/shared_strings.h"
#include "engine/error.h"

namespace vers::engine::biff {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes counts(uint32_t stated) {
  return {0, 0, 0, 0, uint8_t(stated), uint8_t(stated >> 8), uint8_t(stated >> 16), uint8_t(stated >> 24)};
}

// An SST record's data: total and unique counts, then 8-bit texts.
Bytes table(uint32_t stated, const std::vector<std::string>& texts, const Bytes& tail = {}) {
  Bytes data = counts(stated);
  for (const std::string& t : texts) {
    data.insert(data.end(), {uint8_t(t.size()), 0, 0x00});
    data.insert(data.end(), t.begin(), t.end());
  }
  data.insert(data.end(), tail.begin(), tail.end());
  return data;
}

// The records as they would lie in a stream, one after another.
std::vector<Record> as_records(const std::vector<Bytes>& records) {
  std::vector<Record> out;
  size_t offset = 100;
  for (const Bytes& data : records) {
    out.push_back({out.empty() ? record::kSst : record::kContinue, data, offset});
    offset += 4 + data.size();
  }
  return out;
}

void take_in(SharedStrings& strings, const std::vector<Bytes>& records) {
  strings.read(as_records(records), "книга.xls");
}

std::vector<std::string> read(const std::vector<Bytes>& records) {
  SharedStrings strings;
  take_in(strings, records);
  std::vector<std::string> out;
  for (size_t i = 0; strings.has(i); ++i) out.push_back(strings.at(i));
  return out;
}

TEST(BiffSharedStrings, ReadsEveryTextTheRecordsHold) {
  const std::vector<std::string> texts{"a", "", "bc", "def"};
  EXPECT_EQ(read({table(4, texts)}), texts);
  EXPECT_EQ(read({table(2, texts)}), texts);           // a count too small
  EXPECT_EQ(read({table(4, texts, {9, 0})}), texts);  // bytes after the last text
}

TEST(BiffSharedStrings, DecodesTextsWhereverTheRecordsBreak) {
  struct Case {
    const char* what;
    std::vector<Bytes> records;  // the SST record's data, then its CONTINUE records
    std::vector<std::string> expected;
  };
  const Bytes two = counts(2);
  const Case cases[] = {
      {"a length that straddles the break",
       {{0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0x00, 'x', 2}, {0, 0x00, 'o', 'k'}},
       {"x", "ok"}},
      {"flags after the break", {{0, 0, 0, 0, 1, 0, 0, 0, 2, 0}, {0x01, 0x14, 0x04, 0x30, 0x04}}, {"Да"}},
      {"8-bit text that goes on as 16-bit, then a text after it",
       {{0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0x00, 'a'}, {0x01, 0x14, 0x04, 0x30, 0x04, 1, 0, 0x00, 'z'}},
       {"aДа", "z"}},
      {"16-bit text that goes on as 8-bit",
       {{0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0x01, 0x14, 0x04}, {0x00, 'x', 'y', 1, 0, 0x00, 'q'}},
       {"Дxy", "q"}},
      {"rich-text runs and phonetic data that reach into the next record",
       // flags 0x0D: 16-bit, runs, phonetic; 1 run (4 bytes), 3 phonetic bytes
       {{0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0x0D, 1, 0, 3, 0, 0, 0, 0x41, 0x00, 9, 9}, {9, 9, 7, 7, 7, 1, 0, 0x00, 'b'}},
       {"A", "b"}},
      {"a text that starts a record", {two, {1, 0, 0x00, 'a'}, {1, 0, 0x00, 'b'}}, {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.records), c.expected) << c.what;
}

TEST(BiffSharedStrings, ATextDecodesTheSameInAnyOrderAndAgain) {
  const std::vector<Bytes> records{{0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0x01, 0x14, 0x04},
                                   {0x00, 'x', 1, 0, 0x00, 'y', 3, 0, 0x00, 'a'},
                                   {0x01, 0x16, 0x04, 0x16, 0x04}};
  SharedStrings strings;
  take_in(strings, records);
  ASSERT_TRUE(strings.has(2));
  EXPECT_FALSE(strings.has(3));
  EXPECT_EQ(strings.at(2), "aЖЖ");
  EXPECT_EQ(strings.at(0), "Дx");
  EXPECT_EQ(strings.at(2), "aЖЖ");
  EXPECT_EQ(strings.at(1), "y");
}

std::string failure_of_has(const SharedStrings& strings, size_t index) {
  try {
    strings.has(index);
  } catch (const EngineError& e) {
    return e.what();
  }
  return "no failure";
}

// Damage shows when the text it cuts off, or one after it, is looked for;
// the texts before it still read.
TEST(BiffSharedStrings, DamageIsFoundWhenTheDamagedTextIsLookedFor) {
  struct Case {
    const char* what;
    std::vector<Bytes> records;
    std::vector<std::string> before;  // the texts before the damage
    const char* message_part;
  };
  const Case cases[] = {
      {"the records end before the stated count", {table(5, {"a", "b"}, {7, 0, 0, 'x'})}, {"a", "b"}, "строке 3 из 5"},
      {"half a 16-bit character before the end", {{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0x01, 0x14, 0x04, 0x30}}, {},
       "строке 1 из 1"},
      {"a text that runs on into no record", {{0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0x00, 'a', 4, 0, 0x00, 'b'}}, {"a"},
       "строке 2 из 2"},
      {"phonetic data past the last record", {{0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0x04, 50, 0, 0, 0, 'a'}}, {},
       "строке 1 из 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const size_t beyond : {size_t{0}, size_t{3}}) {
      SharedStrings strings;
      take_in(strings, c.records);
      const std::string message = failure_of_has(strings, c.before.size() + beyond);
      EXPECT_NE(message.find("«книга.xls»"), std::string::npos) << message;
      EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
      for (size_t i = 0; i < c.before.size(); ++i) {
        ASSERT_TRUE(strings.has(i));
        EXPECT_EQ(strings.at(i), c.before[i]);
      }
    }
  }
}

TEST(BiffSharedStrings, CountsCutOffAreFoundWhenTheTableIsTakenIn) {
  for (const std::vector<Bytes>& records : {std::vector<Bytes>{{0, 0, 0, 0, 1}}, std::vector<Bytes>{{0, 0}, {0, 0}}}) {
    SharedStrings strings;
    try {
      take_in(strings, records);
      ADD_FAILURE() << "taken in";
    } catch (const EngineError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("«книга.xls»"), std::string::npos) << message;
      EXPECT_NE(message.find("(таблица строк) обрезана"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace vers::engine::biff
