// Opening a file: recognising its format by content, and the failures
// before any format is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>


#include "engine/biff_fixture_files.h"
#include "engine/error.h"
#include "engine/workbook.h"
#include "verify/temp_dir.h"

namespace vers::engine {
namespace {

namespace fs = std::filesystem;

// Returns the EngineError's message, or "no failure" when opening returns normally. Any other
// exception escapes and fails the test.
std::string failure_of(const std::function<void()>& open) {
  try {
    open();
  } catch (const EngineError& e) {
    return e.what();
  }
  return "no failure";
}

// Returns the EngineError's kind, or nullopt when nothing is thrown. An expected kind therefore
// never matches an open that succeeds.
std::optional<ErrorKind> kind_of(const std::function<void()>& open) {
  try {
    open();
  } catch (const EngineError& e) {
    return e.kind();
  }
  return std::nullopt;
}

class OpenWorkbookFiles : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) {
    const fs::path path = dir_.path() / name;
    // Binary mode keeps "\r\n" as written. The temporary stream is closed at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  vers::testing::TempDir dir_;
};

TEST_F(OpenWorkbookFiles, FailuresNameTheFileAndSayWhy) {
  struct Case {
    const char* what;
    std::string path;
    const char* message_part;
    ErrorKind kind;
  };
  // The missing path is never written, and the folder case passes the temporary directory itself
  // as the path.
  const Case cases[] = {
      {"missing", (dir_.path() / "нет такой.xls").string(), "не найден", ErrorKind::MissingFile},
      {"empty", write("пустая.xls", ""), "пуст", ErrorKind::NotWorkbook},
      {"a folder", dir_.path().string(), "папка", ErrorKind::NotRegularFile},
      {"plain text", write("текст.xls", "ID_Element;Name;Val\r\n"), "не является книгой Excel", ErrorKind::NotWorkbook},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kind_of([&] { open_workbook(c.path); }), c.kind) << c.what;
    const std::string message = failure_of([&] { open_workbook(c.path); });
    // The path must appear in the message inside « » quotes, exactly as it was given.
    EXPECT_NE(message.find("«" + c.path + "»"), std::string::npos) << c.what << ": " << message;
    EXPECT_NE(message.find(c.message_part), std::string::npos) << c.what << ": " << message;
  }
}

TEST(OpenWorkbookBytes, RecognisesTheFormatByContentNotByName) {
  // A BIFF8 workbook opens under any name.
  auto book = open_workbook_bytes(read_fixture("engine_biff_values.xls"), "отчёт.txt");
  EXPECT_EQ(book->sheet_names().size(), 3u);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message_part;
  };
  // The first two byte runs must be recognised as older Excel formats and refused with that range
  // in the message. Bytes matching no format are reported as not an Excel workbook.
  const Case cases[] = {
      {"an Excel 2.1 BOF", {0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}, "Excel 2.x–4.0"},
      {"an Excel 4.0 BOF", {0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}, "Excel 2.x–4.0"},
      {"random bytes", {0x01, 0x02, 0x03, 0x04, 0x05}, "не является книгой Excel"},
  };
  for (const Case& c : cases) {
    const std::string message = failure_of([&] { open_workbook_bytes(c.bytes, "старая.xls"); });
    EXPECT_NE(message.find("«старая.xls»"), std::string::npos) << c.what << ": " << message;
    EXPECT_NE(message.find(c.message_part), std::string::npos) << c.what << ": " << message;
  }
}

TEST(OpenWorkbookBytes, APasswordProtectedWorkbookSaysSo) {
  // Encrypted under a password of the user's, by each method there is.
  for (const char* file : {"crypt_poi_rc4_secret.xls", "crypt_poi_cryptoapi_secret.xls", "crypt_poi_xor_secret.xls"}) {
    EXPECT_EQ(kind_of([&] { open_workbook(fixture_path(file)); }), ErrorKind::PasswordProtected) << file;
    const std::string message = failure_of([&] { open_workbook(fixture_path(file)); });
    EXPECT_NE(message.find("Книга «" + fixture_path(file) + "» защищена паролем"), std::string::npos)
        << file << ": " << message;
  }
}

}  // namespace
}  // namespace vers::engine
