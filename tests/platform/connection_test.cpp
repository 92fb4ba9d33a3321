// Connecting to form workbooks through connection strings.
#include "platform/connection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/calculation.h"
#include "engine/error.h"
#include "engine/table.h"

namespace vers::platform {
namespace {

const std::string kForm = std::string(VERS_FIXTURES_DIR) + "/sql_form.xls";

std::string form_string(const std::string& path) { return "DSN=DataVELM;DBQ=" + path + ";DefaultDir=/tmp;"; }

// A file in a fresh temporary directory, removed with it.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& content) {
    // The directory is named by the process id alone, so every TempFile in one process shares it,
    // and each destructor removes the whole directory.
    dir_ = std::filesystem::temp_directory_path() / ("vers_connection_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / name).string();
    // Binary mode writes the content's bytes exactly as given, line ends included.
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() { std::filesystem::remove_all(dir_); }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

// Passes only if connect throws an EngineError whose message holds in_message; any other exception
// escapes and fails the test, and the connection must be left disconnected.
void expect_connect_failure(const std::string& connection_string, const std::string& in_message) {
  Connection connection;
  connection.set_connection_string(connection_string);
  try {
    connection.connect();
    ADD_FAILURE() << "connected: " << connection_string;
  } catch (const engine::EngineError& e) {
    EXPECT_NE(std::string(e.what()).find(in_message), std::string::npos) << e.what();
  }
  EXPECT_FALSE(connection.connected());
}

TEST(Connection, ConnectsAndDisconnects) {
  Connection connection;
  EXPECT_FALSE(connection.connected());
  connection.disconnect();  // nothing to do
  EXPECT_FALSE(connection.connected());
  const std::vector<std::string> strings = {
      form_string(kForm),
      " dsn = datavelm ; dbq = " + kForm,                  // keys case-insensitive and trimmed, values as written
      "DBQ={" + kForm + "};DSN={DataVELM};DefaultDir={}",  // braces
  };
  for (const std::string& s : strings) {
    SCOPED_TRACE(s);
    connection.set_connection_string(s);
    // The string is kept exactly as set, not normalised, even though connect reads its keys
    // without regard to case or spaces.
    EXPECT_EQ(connection.connection_string(), s);
    connection.connect();
    EXPECT_TRUE(connection.connected());
    // Three columns in Data_Adr show that the workbook was really read.
    EXPECT_EQ(connection.table("Data_Adr")->columns.size(), 3u);
    connection.disconnect();
    EXPECT_FALSE(connection.connected());
  }
}

TEST(Connection, FailuresNameWhatIsWrong) {
  // Each case must fail and name its fault: an unknown DSN in «» quotes, a missing DSN or DBQ, an
  // empty DBQ, an unclosed brace, or the path of a missing, non-workbook or empty file.
  TempFile text("not_a_workbook.xls", "ID_Element;Name;Val\n");
  TempFile empty("empty.xls", "");
  expect_connect_failure("DSN=Excel Files;DBQ=" + kForm, "«Excel Files»");
  expect_connect_failure("DBQ=" + kForm, "DSN");
  expect_connect_failure("DSN=DataVELM;DefaultDir=/tmp", "DBQ");
  expect_connect_failure("DSN=DataVELM;DBQ=", "DBQ");
  expect_connect_failure("DSN=DataVELM;DBQ={" + kForm, "скобка");
  expect_connect_failure(form_string("/nonexistent/form.xls"), "/nonexistent/form.xls");
  expect_connect_failure(form_string(text.path()), text.path());
  expect_connect_failure(form_string(empty.path()), empty.path());
}

TEST(Connection, FailedReconnectLeavesItDisconnected) {
  Connection connection;
  connection.set_connection_string(form_string(kForm));
  connection.connect();
  connection.set_connection_string(form_string("/nonexistent/form.xls"));
  EXPECT_FALSE(connection.connected());  // a new string ends the old session
  EXPECT_THROW(connection.connect(), engine::EngineError);
  EXPECT_FALSE(connection.connected());
  // After a failed connect, reading a table fails instead of serving data from the earlier
  // session.
  EXPECT_THROW(connection.table("Data_Adr"), engine::EngineError);
}

TEST(Connection, TablesAreReadOncePerConnection) {
  Connection connection;
  connection.set_connection_string(form_string(kForm));
  connection.connect();
  const std::shared_ptr<const engine::Table> first = connection.table("Data_Adr");
  // Table names match without regard to case, and a table is read once per connection, so the same
  // shared_ptr comes back.
  EXPECT_EQ(connection.table("DATA_ADR"), first);
  EXPECT_NE(connection.table("T_Check"), first);
  try {
    connection.table("Нет_такой");
    ADD_FAILURE() << "a table the workbook lacks was read";
  } catch (const engine::EngineError& e) {
    // The workbook is named, among many documents checked in one run.
    EXPECT_EQ(std::string(e.what()),
              "Книга «" + kForm + "»: В книге нет таблицы «Нет_такой»: нет ни такого имени, ни такого листа");
    EXPECT_EQ(e.kind(), engine::ErrorKind::MissingTable);
  }
  EXPECT_THROW(connection.table("Константа"), engine::EngineError);
  EXPECT_EQ(connection.workbook_path(), kForm);
  connection.connect();  // reconnecting starts afresh
  // Reconnecting drops the cached tables, so the same name now gives a new object.
  EXPECT_NE(connection.table("data_adr"), first);
  connection.disconnect();
  EXPECT_EQ(connection.workbook_path(), "");
  connection.connect();
  EXPECT_EQ(connection.table("data_adr")->rows.size(), 6u);
  EXPECT_EQ(first->rows.size(), 6u);  // a table taken before stays whole
}

// Computing every formula read is the connection's, from its next connect;
// what differs from the saved results is kept until it disconnects.
TEST(Connection, RecalculatesEveryFormulaWhenAsked) {
  // The saved formula results in this workbook differ from the recalculated ones in two places.
  const std::string stale = std::string(VERS_FIXTURES_DIR) + "/formula/formula_form.stale.xlsx";
  Connection connection;
  connection.set_connection_string(form_string(stale));
  connection.connect();
  EXPECT_EQ(connection.table("T_Check")->rows[0][5], engine::Value::number(0));
  EXPECT_EQ(connection.recalculation_differences().count, 0u);
  // The setting reaches only tables read after the next connect, not the one already cached.
  connection.set_recalculate_all(true);
  EXPECT_EQ(connection.table("T_Check")->rows[0][5], engine::Value::number(0));  // read before
  connection.connect();
  EXPECT_EQ(connection.table("T_Check")->rows[0][5], engine::Value::number(1));
  EXPECT_EQ(connection.recalculation_differences().count, 2u);
  connection.disconnect();
  // Disconnect clears the differences but keeps the recalculate_all setting.
  EXPECT_EQ(connection.recalculation_differences().count, 0u);
  EXPECT_TRUE(connection.recalculate_all());
}

}  // namespace
}  // namespace vers::platform
