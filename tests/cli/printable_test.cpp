#include "cli/printable.h"

#include <gtest/gtest.h>

namespace vers::cli {
namespace {

TEST(PrintableTest, EscapesControlCharactersAndBrokenBytesOnly) {
  struct Case {
    std::string text;
    std::string printed;
  } cases[] = {
      {"/home/u/Отчёты/форма №1.xls", "/home/u/Отчёты/форма №1.xls"},
      {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},   // sets a terminal's title
      {"\x1b[2J", "\\x1b[2J"},                        // clears the screen
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"c1\xc2\x9b" "2J", "c1\\xc2\\x9b2J"},          // U+009B, a control of its own
      {"\xc2\xa0\xe2\x80\x94", "\xc2\xa0\xe2\x80\x94"},  // no-break space and dash print as they are
      {"\xef\xbf\xbd", "\xef\xbf\xbd"},               // a real U+FFFD too
      {"raw\x9b" "byte", "raw\\x9bbyte"},             // not UTF-8
      {"cut\xd0", "cut\\xd0"},                        // a sequence cut short
      {"long\xc0\x8a", "long\\xc0\\x8a"},             // a line feed in a longer form than UTF-8 allows
      {"sur\xed\xa0\x80", "sur\\xed\\xa0\\x80"},      // a surrogate
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.printed) << c.printed;
}

}  // namespace
}  // namespace vers::cli
