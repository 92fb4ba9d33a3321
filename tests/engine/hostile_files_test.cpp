// Every hand-made hostile file ends quickly, within bounded memory, with a
// message that says what happened (which limit, what the file is). Each is
// checked in a child process of its own, as a check of a form reads it:
// open, then the two tables. The speed goal itself (2 s) is measured in
// bench/; here the bound on time is a generous one.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "engine/error.h"
#include "engine/hostile_files.h"
#include "engine/table.h"
#include "engine/workbook.h"
#include "verify/child_process.h"

namespace vers::engine {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr long kMaxGrowthKiB = 256 * 1024;
constexpr double kGenerousSeconds = 30;

struct Outcome {
  int kind = -1;  // ErrorKind, or -1: read without failure
  double seconds = 0;
  long growth_kib = 0;
  std::string message;
};

// Reads the file as a check does, in a child process; what came of it.
Outcome check_in_child(const std::string& path) {
  std::string said = vers::testing::result_in_child([&] {
    ::alarm(120);  // a hang ends the child, and fails the case
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    Outcome out;
    try {
      const std::unique_ptr<Workbook> book = open_workbook(path);
      for (const char* table : {"Data_Adr", "T_Check"}) {
        try {
          load_table(*book, table);
        } catch (const EngineError& e) {
          if (e.kind() != ErrorKind::MissingTable) throw;
        }
      }
    } catch (const EngineError& e) {
      out.kind = int(e.kind());
      out.message = e.what();
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    out.growth_kib = after.ru_maxrss - before.ru_maxrss;
    return std::to_string(out.kind) + " " + std::to_string(out.seconds) + " " + std::to_string(out.growth_kib) +
           " " + out.message;
  });
  Outcome out;
  // A child that crashed or hung said nothing; one that met any failure but
  // an EngineError said "exception: " and what it was.
  if (said.empty() || said.starts_with("exception: ")) {
    out.kind = -2;  // the child died
    out.message = said;
    return out;
  }
  size_t at = 0;
  out.kind = std::stoi(said, &at);
  said.erase(0, at + 1);
  out.seconds = std::stod(said, &at);
  said.erase(0, at + 1);
  out.growth_kib = std::stol(said, &at);
  out.message = said.size() > at ? said.substr(at + 1) : "";
  return out;
}

struct Expected {
  const char* name;
  std::optional<ErrorKind> kind;  // nothing: read without failure
  const char* words;              // in the message
};

TEST(HostileFiles, EachEndsQuicklyInBoundedMemoryWithAClearMessage) {
  const fs::path dir = fs::temp_directory_path() / ("vers_hostile_" + std::to_string(::getuid()));
  const std::vector<hostile::HostileFile> files = hostile::make_hostile_files(dir);
  const Expected expected[] = {
      {"xlsx-endless-sheets", ErrorKind::LimitExceeded, "больше 10000 листов"},
      {"xlsx-endless-names", ErrorKind::LimitExceeded, "больше 100000 имён"},
      {"ods-endless-tables", ErrorKind::LimitExceeded, "больше 10000 листов"},
      {"xlsx-strings-after-a-long-comment", std::nullopt, ""},
      {"xlsx-endless-sheet", ErrorKind::LimitExceeded, "больше предела одной части в 128 МиБ"},
      {"ods-endless-sheet", ErrorKind::LimitExceeded, "больше предела одной части в 128 МиБ"},
      {"xlsx-endless-sheet-said-small", ErrorKind::LimitExceeded, "больше чем в 128 МиБ (предел одной части)"},
      {"xlsx-sheet-near-the-limit", std::nullopt, ""},
      {"ods-endless-sheet-said-small", ErrorKind::LimitExceeded, "больше чем в 128 МиБ (предел одной части)"},
      {"xlsx-token-of-17-MiB", std::nullopt, ""},
      {"ods-token-of-17-MiB", std::nullopt, ""},
      {"ods-long-prolog", ErrorKind::LimitExceeded, "текст перед первым элементом длиннее 1 МиБ"},
      {"ods-deep-nesting", ErrorKind::LimitExceeded, "начальные теги элементов вокруг листа длиннее 4 МиБ"},
      {"ods-sheets-in-many-places", ErrorKind::LimitExceeded, "в разных местах вместе длиннее 16 МиБ"},
      {"xlsx-strings-in-utf-16", std::nullopt, ""},
      {"a-pipe", ErrorKind::NotRegularFile, "канал (FIFO)"},
      {"a-device", ErrorKind::NotRegularFile, "устройство"},
      {"a-folder", ErrorKind::NotRegularFile, "папка"},
      {"a-symlink-loop", ErrorKind::Unreadable, "петлю"},
      {"a-name-too-long", ErrorKind::Unreadable, "слишком длинное имя"},
  };
  ASSERT_EQ(files.size(), std::size(expected));
  for (size_t i = 0; i < files.size(); ++i) {
    const Expected& e = expected[i];
    ASSERT_EQ(files[i].name, e.name);
    SCOPED_TRACE(e.name);
    const Outcome out = check_in_child(files[i].path.string());
    ASSERT_NE(out.kind, -2) << "the check died: " << out.message;
    EXPECT_EQ(out.kind, e.kind ? int(*e.kind) : -1) << out.message;
    EXPECT_NE(out.message.find(e.words), std::string::npos) << out.message;
    EXPECT_LT(out.seconds, kGenerousSeconds);
    // The sanitizers' own memory (shadow, quarantine) is no measure of the engine's.
    if (!kSanitized) {
      EXPECT_LT(out.growth_kib, kMaxGrowthKiB);
    }
    std::printf("[hostile] %s: %.3f s, %ld KiB grown: %s\n", e.name, out.seconds, out.growth_kib,
                out.message.empty() ? "read" : out.message.c_str());
  }
}

}  // namespace
}  // namespace vers::engine
