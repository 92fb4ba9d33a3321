// vers-check --query: in-process over the command's function, and once
// through the built program.
#include "cli/query_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace vers::cli {
namespace {

// VERS_FIXTURES_DIR comes from the build; every fixture path below is built from it.
const std::string kFixtures = VERS_FIXTURES_DIR;
const std::string kForm = kFixtures + "/sql_form.xls";

// The exit code and the two captured streams of one in-process run.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// String streams take the place of standard output and standard error, so each test checks the two
// apart without starting a process.
Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = run_query_command(args, out, err);
  return {code, out.str(), err.str()};
}

struct OutputCase {
  std::string statement;
  std::string file;
  std::string expected;
};

// Each case passes the statement and then the workbook. The expected text is a header line of
// column names, then one line per row, with tabs between fields and a line feed after each line.
TEST(QueryCommand, PrintsTabSeparatedRows) {
  const std::vector<OutputCase> cases = {
      {"Select Val from Data_Adr Where ID_Element = 'P_OKUD'", kForm, "Val\n0606024\n"},
      {"Select ID_Form, ID_Section, ID_Rule, ID_Check, Name, Result from T_Check where Result>0 "
       "Order by ID_Form, ID_Section, ID_Rule, ID_Check",
       kForm,
       "ID_Form\tID_Section\tID_Rule\tID_Check\tName\tResult\n"
       "1\t1\t1\t2\tРаздел 1, проверка 2: ИСТИНА\t1\n"
       "1\t1\t1\t6\tРаздел 1, проверка 6: ИСТИНА введена\tTRUE\n"
       "1\t1\t1\t10\tРаздел 1, проверка 10: текст 1\t1\n"
       "1\t1\t2\t2\tРаздел 1, правило 2, проверка 2: дробь\t0.5\n"
       "1\t2\t1\t1\tРаздел 2: численность женщин больше общей\t1\n"},
      // Null prints as nothing: the empty record gives a line with one tab.
      {"Select (Name &  Val) as CaptionInForm, ID_Element from Data_Adr where ID_Element is null or Val is null",
       kForm, "CaptionInForm\tID_Element\n\t\nПримечание\tP_Note\n"},
      {"select Result from T_Check where ID_Check = 5", kForm, "Result\nFALSE\n"},
      {"select * from T_Empty", kForm, "ID_Element\tName\tVal\n"},
      // Tab, line feed and backslash are escaped.
      {"select Текст from Особые", kFixtures + "/sql_form.gnumeric.xls",
       "Текст\na\\tb\nстрока1\\nстрока2\nC:\\\\Формы\\\\\n"},
      // A relative path is taken from the working directory.
      {"Select Val from Data_Adr Where ID_Element = 'P_Year'",
       std::filesystem::relative(kForm, std::filesystem::current_path()).string(), "Val\n2008\n"},
  };
  for (const OutputCase& c : cases) {
    // Puts the statement into every failure message of this iteration, since all the cases share
    // one test.
    SCOPED_TRACE(c.statement);
    Outcome o = run({c.statement, c.file});
    // On a non-zero code, the standard error text explains the failure.
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, c.expected);
    EXPECT_EQ(o.err, "");
  }
}

// The tool computes as the check does, so that a form's author sees what
// vers makes of its formulas; with --recalc it computes every formula read.
TEST(QueryCommand, ComputesAsTheCheckDoes) {
  // The stale workbook's stored results are all 0, while computing its formulas gives 1, 1 and 0;
  // the uncomputable one holds a circular reference and an unsupported function.
  const std::string stale = kFixtures + "/formula/formula_form.stale.xlsx";
  const std::string uncomputable = kFixtures + "/formula/formula_uncomputable.xlsx";
  // The arguments go to the command as given, so "--recalc" comes before the statement here.
  const struct {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"select Result from T_Check", stale}, "Result\n0\n0\n0\n"},
      {{"--recalc", "select Result from T_Check", stale}, "Result\n1\n1\n0\n"},
      {{"select ID_Check, Result, Result > 0 from T_Check order by ID_Check", uncomputable},
       "ID_Check\tResult\tExpr1\n"
       "1\t(не вычислено: циклическая ссылка в ячейке Контроль!F3)\t(не вычислено: циклическая ссылка в ячейке "
       "Контроль!F3)\n"
       "2\t(не вычислено: функция TEXT не поддерживается)\t(не вычислено: функция TEXT не поддерживается)\n"
       "3\t0\tFALSE\n"},
  };
  // The third case shows that a value that cannot be computed prints as its reason, both in its
  // own column and in any expression built on it, while the computable row's "Result > 0" gives
  // FALSE.
  for (const auto& c : cases) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, c.expected) << c.args[0];
  }
}

TEST(QueryCommand, WorkbookInADirectoryWithSemicolonAndBraces) {
  // The folder name holds a semicolon, braces and a space, to show the path reaches the workbook
  // reader whole; the process id keeps runs that happen at the same time apart.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vers q;{x}} " + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(kForm, dir / "form;1.xls", std::filesystem::copy_options::overwrite_existing);
  Outcome o = run({"Select Val from Data_Adr Where ID_Element = 'P_OKUD'", (dir / "form;1.xls").string()});
  // The folder is removed before the checks, so it goes whatever they find.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "Val\n0606024\n");
}

TEST(QueryCommand, FailuresGoToStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string in_message;
  };
  // Every failure must give code 2, nothing on standard output and a message holding the fragment.
  // In "select * frm T_Check", "frm" starts at the 10th character (six letters, a space, the
  // asterisk, a space), hence "позиции 10". One argument or three give the usage line, and an
  // empty path names the file.
  const std::vector<Case> cases = {
      {{"select * from Data_Adr", kFixtures + "/no_such_form.xls"}, "no_such_form.xls"},
      {{"select * from Нет_такой", kForm}, "«Нет_такой»"},
      {{"select Нет from T_Check", kForm}, "«Нет»"},
      {{"select * from Константа", kForm}, "«Константа»"},
      {{"select * frm T_Check", kForm}, "позиции 10"},
      {{"select * from T_Check"}, "vers-check --query"},
      {{"select * from T_Check", kForm, "extra"}, "vers-check --query"},
      {{"select * from T_Check", ""}, "файл"},
  };
  for (const Case& c : cases) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(c.in_message), std::string::npos) << o.err;
    // Every message is expected to end with a full stop and a line feed.
    EXPECT_EQ(o.err.substr(o.err.size() - 2), ".\n") << o.err;  // the error box's full stop
  }
}

// Runs the built program through the shell; returns its exit code.
int run_program(const std::string& arguments, std::string& out) {
  // VERS_PROGRAM_DIR comes from the build. Standard error goes to /dev/null, so `out` holds
  // standard output only. The arguments reach the shell as they are, so callers quote them
  // themselves.
  std::string command = VERS_PROGRAM_DIR;
  command.append("/vers-check ").append(arguments).append(" 2>/dev/null");
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  int status = ::pclose(pipe);
  // pclose returns a wait status. A program ended by a signal gives -1, the same as a failed
  // popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(QueryCommand, TheProgram) {
  std::string help;
  EXPECT_EQ(run_program("--help", help), 0);
  EXPECT_NE(help.find("--query"), std::string::npos) << help;

  std::string rows;
  EXPECT_EQ(run_program("--query \"Select Val from Data_Adr Where ID_Element = 'P_OKUD'\" '" + kForm + "'", rows), 0);
  EXPECT_EQ(rows, "Val\n0606024\n");

  std::string nothing;
  // A failing query exits with 2 and prints nothing to standard output; its message went to the
  // discarded standard error.
  EXPECT_EQ(run_program("--query \"Select Val from Missing\" '" + kForm + "'", nothing), 2);
  EXPECT_EQ(nothing, "");

  // --recalc before or after --query
  const std::string stale = kFixtures + "/formula/formula_form.stale.ods";
  // The option parser must accept "--recalc" on either side of "--query"; both orders must give
  // the recomputed 1, 1, 0.
  for (const char* order : {"--query --recalc", "--recalc --query"}) {
    std::string results;
    EXPECT_EQ(run_program(std::string(order) + " \"select Result from T_Check\" '" + stale + "'", results), 0);
    EXPECT_EQ(results, "Result\n1\n1\n0\n") << order;
  }
}

}  // namespace
}  // namespace vers::cli
