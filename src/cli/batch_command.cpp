/*
 * Runs the command-line verification mode. The arguments are parsed into options and an ordered
 * list of document sources, which become ticked document items, with each --files-from list read
 * in its place. These items go to a FormRun wired to stream-backed message boxes and either the
 * given shell or one that does nothing. A BatchPrinter observer gets each document's outcome,
 * prints one tab-separated line for it on out and keeps the counts, and draws a progress line on
 * err when asked. After the run, those counts give the ИТОГ line and the exit code; a bad command
 * line, an empty run or a std::exception escaping the run gives 2.
 */
#include "cli/batch_command.h"

#include <exception>
#include <filesystem>

#include "cli/failure_message.h"
#include "cli/path_list.h"
#include "cli/printable.h"
#include "engine/formula/formula_text.h"
#include "platform/message_box.h"
#include "verify/document_list.h"
#include "verify/form_run.h"

namespace vers::cli {
namespace {

// Printed alone by --help in this mode and returned by batch_command_help for the program's full
// help; its account of output lines and exit codes describes BatchPrinter and run_batch_command,
// so changes there belong here too.
constexpr std::string_view kHelp =
    "  vers-check [--report ФАЙЛ] [--append] [--open] [--recalc] [--files-from СПИСОК [-0]] КНИГА...\n"
    "      Проверяет книги форм (.xls, .xlt, .ods, .xlsx) в заданном порядке, как\n"
    "      кнопка проверки в окне, где отмечены все документы: каждая книга\n"
    "      опознаётся по коду P_OKUD и получает свой блок в отчёте Errors.txt\n"
    "      (windows-1251, строки кончаются CR LF). Отчёт лежит рядом с\n"
    "      программой, а у программы, установленной пакетом, - в папке\n"
    "      пользователя $XDG_DATA_HOME/vers (обычно ~/.local/share/vers).\n"
    "      Относительные пути дополняются текущим каталогом.\n"
    "      --report ФАЙЛ  писать отчёт в ФАЙЛ, а не в Errors.txt; прежнее\n"
    "                     содержимое заменяется.\n"
    "      --append       дописывать блоки в конец отчёта, не начиная его\n"
    "                     заново (нет отчёта - он создаётся): для проверки,\n"
    "                     разбитой на части.\n"
    "      --files-from СПИСОК  взять пути книг ещё и из файла СПИСОК, по\n"
    "                     одному в строке; «-» - со стандартного ввода.\n"
    "      -0             пути в СПИСКЕ разделены нулевым байтом (find -print0).\n"
    "      --open         открыть отчёт в программе рабочего стола для текстов\n"
    "                     (его копию в UTF-8 из $XDG_CACHE_HOME/vers).\n"
    "      --recalc       вычислить каждую формулу, которую читает проверка, что\n"
    "                     бы ни сохранила в книге программа электронных таблиц:\n"
    "                     отчёт показывает проверки такими, каковы они на самом\n"
    "                     деле. Без ключа вычисляются только формулы без\n"
    "                     сохранённого результата и формулы книги, которая сама\n"
    "                     говорит, что её результаты могли устареть.\n"
    "      --             дальше только книги, даже если имя начинается с «-».\n"
    "      Отчёт не пишется поверх книги, проверяемой или любой другой: такая\n"
    "      проверка не начинается. Пока проверка пишет отчёт, он заперт: другая\n"
    "      проверка с тем же отчётом ждёт её окончания (на терминале - с\n"
    "      сообщением). Каждый блок попадает в отчёт целиком.\n"
    "      Примеры для дерева папок:\n"
    "        find Отчёты -name '*.xls' -print0 |\n"
    "          vers-check -0 --files-from - --report Отчёты.txt\n"
    "        rm -f Отчёты.txt; find Отчёты -name '*.xls' -print0 |\n"
    "          xargs -0 vers-check --append --report Отчёты.txt\n"
    "      На стандартный вывод - строка на каждую книгу, поля через табуляцию:\n"
    "        ВЕРНО       ПУТЬ  форма известна, все проверки выполнены;\n"
    "        ОШИБКИ      ПУТЬ  форма известна, есть невыполненные проверки; среди\n"
    "                          них и те, результат которых не прочитать и не\n"
    "                          вычислить (их число - после «из них не вычислено»,\n"
    "                          причина - в отчёте);\n"
    "        НЕИЗВЕСТЕН  ПУТЬ  код формы не из списка или не прочитан;\n"
    "      с --recalc после строки книги, сохранённые результаты которой\n"
    "      расходятся с вычисленными, - строка\n"
    "        РАСХОЖДЕНИЯ ПУТЬ  число таких ячеек и первые из них: лист!ячейка,\n"
    "                          сохранённое и вычисленное значения;\n"
    "      затем строка ИТОГ со счётом и путём отчёта. Табуляция, перевод\n"
    "      строки, возврат каретки и обратная косая черта в путях и кодах\n"
    "      выводятся как \\t, \\n, \\r и \\\\, прочие управляющие символы - как\n"
    "      \\xHH: строка вывода - всегда одна книга.\n"
    "      Код выхода: 0 - все книги известны и без ошибок; 1 - есть ошибки,\n"
    "      неизвестные документы или (с --recalc) расхождения; 2 - проверка\n"
    "      прервана сбоем (его текст - на стандартный поток ошибок), не задано\n"
    "      ни одной книги или неверна командная строка. На терминале ход\n"
    "      проверки виден в потоке ошибок.\n";

// The run's boxes on the command line: the one message it shows goes to err.
class StreamBoxes : public platform::MessageBoxes {
 public:
  explicit StreamBoxes(std::ostream& err) : err_(err) {}
  void information(const std::string& text) override { err_ << text << "\n"; }
  // Writes the question to err and always answers no, so any question the run asks on the command
  // line is declined.
  bool confirm(const std::string& text, const std::string&) override {
    err_ << text << "\n";
    return false;
  }
  // The caption and icon are dropped; only the text reaches err.
  void notice(const std::string& text, const std::string&, platform::BoxIcon) override { err_ << text << "\n"; }

 private:
  std::ostream& err_;
};

// Without --open the report stays where it is.
class NoShell : public platform::Shell {
 public:
  // Does nothing, so without --open the run's request to show the report has no effect.
  void open(const std::string&, platform::ShowMode) override {}
};

// "Контроль!F2: сохранено 0, вычислено 1; ...", and how many more.
std::string differing_cells(const engine::Differences& differences) {
  std::string text = "сохранённые результаты формул расходятся с вычисленными, ячеек: ";
  text += std::to_string(differences.count);
  for (const engine::RecalculatedCell& cell : differences.first) {
    text.append("; ").append(cell.sheet).append("!").append(engine::formula::a1_address(cell.row, cell.col));
    text.append(": сохранено ").append(describe(cell.saved)).append(", вычислено ").append(describe(cell.computed));
  }
  // Only the cells in first are listed; the rest are counted, e.g. count 5 with 3 listed appends
  // "; и ещё 2".
  if (differences.count > differences.first.size())
    text.append("; и ещё ").append(std::to_string(differences.count - differences.first.size()));
  return text;
}

// Prints each document's outcome as it is reported, and keeps the count.
class BatchPrinter : public verify::RunObserver {
 public:
  BatchPrinter(std::ostream& out, std::ostream& err, bool progress) : out_(out), err_(err), progress_(progress) {}

  void document_started(size_t index, size_t count, const std::string& path) override {
    if (!progress_) return;
    // "\r\033[K" moves to the start of the line and erases it, so each progress message overwrites
    // the last; index is zero-based, hence the plus one, and the flush is needed because no
    // newline follows.
    err_ << "\r\033[KПроверка " << index + 1 << " из " << count << ": " << printable(path) << std::flush;
  }

  void waiting_for_report(const std::string& report_path) override {
    if (!progress_) return;
    err_ << "\r\033[KОтчёт пишет другая проверка, ожидание её окончания: " << printable(report_path) << std::flush;
  }

  void document_reported(const verify::DocumentOutcome& outcome) override {
    // The progress line is erased first so that, on a terminal showing both streams, the outcome
    // line does not start after it.
    clear_progress();
    using Kind = verify::DocumentOutcome::Kind;
    ++documents;
    const std::string path = printable(outcome.path);
    const std::string code = printable(outcome.code);
    switch (outcome.kind) {
      case Kind::Known:
        // For a known form, zero failed checks is a pass; not-computed checks are printed as a
        // part of the failed ones, not as a separate count.
        if (outcome.failed_checks == 0) {
          ++passed;
          out_ << "ВЕРНО\t" << path << "\tформа " << code << ", ошибок не найдено\n";
        } else {
          ++failed;
          out_ << "ОШИБКИ\t" << path << "\tформа " << code << ", не выполнено проверок: " << outcome.failed_checks;
          if (outcome.not_computed_checks > 0) out_ << ", из них не вычислено: " << outcome.not_computed_checks;
          out_ << "\n";
        }
        break;
      case Kind::CodeNotAccepted:
        ++unknown;
        out_ << "НЕИЗВЕСТЕН\t" << path << "\tкод формы «" << code << "» не из списка известных форм\n";
        break;
      case Kind::CodeUnread:
        ++unknown;
        out_ << "НЕИЗВЕСТЕН\t" << path << "\tкод формы не прочитан: " << printable(outcome.failure) << "\n";
        break;
    }
    // Checked apart from the kind, so a document can add to differing as well as to passed, failed
    // or unknown.
    if (outcome.differences.count > 0) {
      ++differing;
      out_ << "РАСХОЖДЕНИЯ\t" << path << "\t" << printable(differing_cells(outcome.differences)) << "\n";
    }
    // Flushed per document so each line appears as soon as that document is done, even when out is
    // a pipe or file.
    out_.flush();
  }

  void clear_progress() {
    if (progress_) err_ << "\r\033[K" << std::flush;
  }

  // Read by run_batch_command after the run; each of the three handled kinds adds to exactly one
  // of passed, failed and unknown.
  size_t documents = 0, passed = 0, failed = 0, unknown = 0;
  size_t differing = 0;  // with --recalc: documents whose saved results differ from the computed

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool progress_;
};

// A document path from the command line, or a list of them to read.
struct DocumentSource {
  std::string path;
  bool is_list = false;  // --files-from: path names the list ("-": standard input)
};

struct Options {
  std::vector<DocumentSource> sources;  // in command-line order
  std::string report;
  bool append = false;
  bool nul_separated = false;
  bool open = false;
  bool recalc = false;
  bool help = false;
};

// The value of an option that takes one: "--name VALUE" or "--name=VALUE".
// Returns false after writing what is wrong to err.
bool option_value(const std::vector<std::string>& args, size_t& i, std::string_view name, std::string_view missing,
                  std::string& value, std::ostream& err) {
  // is_option has already ensured a is the name alone or the name followed by '='.
  // "--report=a.txt" gives "a.txt"; "--report a.txt" consumes the next argument by advancing the
  // caller's i, even if it starts with '-'; "--report=" or a trailing "--report" gives an empty
  // value and the error.
  const std::string& a = args[i];
  if (a.size() > name.size()) {
    value = a.substr(name.size() + 1);
  } else if (i + 1 < args.size()) {
    value = args[++i];
  } else {
    value.clear();
  }
  if (value.empty()) err << missing << "\n";
  return !value.empty();
}

bool is_option(const std::string& a, std::string_view name) {
  // Demanding '=' right after the name keeps "--reports" from being taken as --report.
  return a == name || (a.size() > name.size() && a.starts_with(name) && a[name.size()] == '=');
}

// Returns false after writing what is wrong to err.
bool parse(const std::vector<std::string>& args, const BatchEnvironment& env, Options& options, std::ostream& err) {
  // Overridden by each --report in turn, so the last one wins.
  options.report = env.default_report;
  bool only_paths = false;
  bool has_list = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An argument shorter than two characters is a path, so a lone "-" is a document path here,
    // not standard input; after "--" every argument is a path.
    if (only_paths || a.size() < 2 || a[0] != '-') {
      options.sources.push_back({absolute_document_path(a, env.working_directory), false});
    } else if (a == "--") {
      only_paths = true;
    } else if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (a == "--open") {
      options.open = true;
    } else if (a == "--append") {
      options.append = true;
    } else if (a == "--recalc") {
      options.recalc = true;
    } else if (a == "-0") {
      options.nul_separated = true;
    } else if (is_option(a, "--report")) {
      std::string file;
      if (!option_value(args, i, "--report", "После --report нужно имя файла отчёта.", file, err)) return false;
      options.report = absolute_document_path(file, env.working_directory);
    } else if (is_option(a, "--files-from")) {
      std::string list;
      if (!option_value(args, i, "--files-from", "После --files-from нужно имя файла со списком книг или «-».", list,
                        err))
        return false;
      // "-" is kept as is to mean standard input; any other list path is made absolute.
      options.sources.push_back({list == "-" ? list : absolute_document_path(list, env.working_directory), true});
      has_list = true;
    } else {
      err << "Неизвестный ключ «" << printable(a) << "»; справка: vers-check --help.\n";
      return false;
    }
  }
  // -0 needs at least one list; with several lists it applies to all of them.
  if (options.nul_separated && !has_list) {
    err << "Ключ -0 задаёт разделитель списка --files-from, а списка нет.\n";
    return false;
  }
  return true;
}

// The documents of the run: the paths given, with each list's paths read
// in its place, all made absolute.
std::vector<verify::DocumentItem> documents(const Options& options, const BatchEnvironment& env) {
  std::vector<verify::DocumentItem> items;
  // One separator serves every list of the run.
  const char separator = options.nul_separated ? '\0' : '\n';
  for (const DocumentSource& source : options.sources) {
    if (!source.is_list) {
      // Every document is ticked, as in the window with all items ticked.
      items.push_back({source.path, true});
      continue;
    }
    const std::vector<std::string> paths = source.path == "-"
                                               ? read_path_list(env.standard_input, separator, "стандартный ввод")
                                               : read_path_list_file(source.path, separator);
    // Relative paths inside a list are resolved against the working directory, not against the
    // list file's folder.
    for (const std::string& path : paths) items.push_back({absolute_document_path(path, env.working_directory), true});
  }
  return items;
}

}  // namespace

std::string_view batch_command_help() { return kHelp; }

std::string absolute_document_path(const std::string& path, const std::string& dir) {
  std::filesystem::path p(path);
  // E.g. "a/../b.xls" with dir "/home/u" gives "/home/u/b.xls"; an absolute path is only
  // normalized, and with an empty dir a relative path stays relative.
  if (p.is_relative()) p = std::filesystem::path(dir) / p;
  return p.lexically_normal().string();
}

int run_batch_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      BatchEnvironment& env) {
  Options options;
  // A bad command line wins over --help, so "--help --bogus" returns 2.
  if (!parse(args, env, options, err)) return 2;
  if (options.help) {
    out << kHelp;
    return 0;
  }

  StreamBoxes boxes(err);
  NoShell no_shell;
  // The run only ever sees shell; NoShell makes its request to open the report a no-op.
  platform::Shell& shell = options.open ? env.shell : no_shell;
  verify::FormRun run(boxes, shell, env.clock, env.regional_time, options.report);
  run.set_recalculate_all(options.recalc);
  BatchPrinter printer(out, err, env.progress);
  try {
    // Built inside the try so that a failure reading a list is reported like a failure of the run,
    // with exit code 2.
    const verify::DocumentItems list(documents(options, env));
    const verify::ReportStart start = options.append ? verify::ReportStart::Append : verify::ReportStart::Afresh;
    // An empty run returns 2 without the ИТОГ line.
    if (run.VerifyDocuments(list, &printer, start) == verify::RunEnd::NothingToVerify) return 2;
  } catch (const std::exception& failure) {
    // The progress line is erased and out flushed before the failure text, so every outcome line
    // already printed comes before it.
    printer.clear_progress();
    out.flush();
    err << failure_message(failure);
    return 2;
  }
  out << "ИТОГ\tдокументов: " << printer.documents << ", верно: " << printer.passed
      << ", с ошибками: " << printer.failed << ", неизвестных: " << printer.unknown;
  if (options.recalc) out << ", с расхождениями: " << printer.differing;
  out << "\tотчёт: " << printable(options.report) << "\n";
  // Differences count against success only when there are any, which the help text ties to
  // --recalc.
  return printer.failed == 0 && printer.unknown == 0 && printer.differing == 0 ? 0 : 1;
}

}  // namespace vers::cli
