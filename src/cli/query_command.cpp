/*
 * Runs the --query mode. It takes an optional leading --recalc, then the statement and the file,
 * and opens a connection with the connection string a batch run builds. It runs the statement and
 * prints the column names, then one tab-separated line per record, each field passed through
 * printable. Usage errors end with a message on err and exit code 2, and so does any
 * std::exception thrown while connecting, querying or reading.
 */
#include "cli/query_command.h"

#include <filesystem>
#include <stdexcept>

#include "cli/batch_command.h"
#include "cli/failure_message.h"
#include "cli/printable.h"
#include "platform/connection.h"
#include "platform/connection_string.h"
#include "platform/query.h"
#include "platform/short_dir.h"
#include "verify/document_path.h"

namespace vers::cli {
namespace {

constexpr std::string_view kHelp =
    "  vers-check --query [--recalc] \"ИНСТРУКЦИЯ\" ФАЙЛ\n"
    "      Выполняет инструкцию SELECT над книгой ФАЙЛ так же, как её выполняет\n"
    "      проверка, и печатает результат строками, разделёнными табуляцией:\n"
    "      сначала имена столбцов, затем по строке на запись. Пустое значение\n"
    "      печатается как ничего, табуляция, перевод строки, возврат каретки и\n"
    "      обратная косая черта внутри значения - как \\t, \\n, \\r и \\\\,\n"
    "      прочие управляющие символы - как \\xHH. Формулы вычисляются, как при\n"
    "      проверке; с --recalc - все формулы, которые читает инструкция, что бы\n"
    "      ни сохранила книга. Значение, которое не прочитать и не вычислить,\n"
    "      печатается как (не вычислено: ПРИЧИНА).\n"
    "      Таблица - имя области книги (Data_Adr, T_Check) или лист [Лист1$].\n"
    "      Пример: vers-check --query \"Select Val from Data_Adr Where ID_Element = 'P_OKUD'\" форма.xls\n"
    "      Код выхода 0; при ошибке её текст выводится в stderr, код выхода 2.\n";

// The connection string as the batch mode's run builds it for a document:
// the path made absolute as a file dialog returns it, split into directory
// and file name, and the directory's stand-in for a short form.
std::string connection_string_for(const std::string& file) {
  // A relative path is first resolved against the current directory, so the split and
  // short_directory work on an absolute path.
  std::string path = absolute_document_path(file, std::filesystem::current_path().string());
  verify::DocumentPathParts parts = verify::split_document_path(path);
  return platform::form_connection_string(platform::short_directory(parts.directory), parts.file_name);
}

// A value as the tool shows it: its printed form, or why vers could not
// compute it.
std::string field(const engine::Value& value) {
  // Only a not-computed value carries a reason; every other value is printed through to_text.
  if (!value.is_not_computed()) return engine::to_text(value);
  std::string text = "(не вычислено: ";
  text.append(value.reason()).append(")");
  return text;
}

void print_row(std::ostream& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out << '\t';
    out << printable(fields[i]);
  }
  out << '\n';
}

}  // namespace

std::string_view query_command_help() { return kHelp; }

int run_query_command(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  // --recalc counts only as the first argument. Anywhere else it is one more argument, so "--query
  // S --recalc F" gives three and exits with 2.
  const bool recalc = !args.empty() && args[0] == "--recalc";
  if (recalc) args.erase(args.begin());
  if (args.size() != 2) {
    err << "Ожидаются инструкция и файл книги: vers-check --query [--recalc] \"ИНСТРУКЦИЯ\" ФАЙЛ.\n";
    return 2;
  }
  if (args[1].empty()) {
    err << "Не указан файл книги.\n";
    return 2;
  }
  try {
    platform::Connection connection;
    connection.set_recalculate_all(recalc);
    connection.set_connection_string(connection_string_for(args[1]));
    connection.connect();
    platform::Query query(connection);
    query.set_sql(args[0]);
    query.open();
    print_row(out, query.column_names());
    // The column count is taken once from the header, so each record prints the same number of
    // fields as the header line.
    size_t columns = query.column_names().size();
    for (; !query.eof(); query.next()) {
      std::vector<std::string> fields;
      for (size_t i = 0; i < columns; ++i) fields.push_back(field(query.field_value(i)));
      print_row(out, fields);
    }
    out.flush();
    return 0;
  } catch (const std::exception& e) {
    err << failure_message(e);
    return 2;
  }
}

}  // namespace vers::cli
