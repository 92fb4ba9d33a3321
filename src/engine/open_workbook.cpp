// Opening a workbook: the file's first bytes (and, for a zip archive, its
// members) show the format, whose reader then takes the file.
#include <cstring>
#include <memory>
#include <span>

#include "engine/biff/biff_workbook.h"
#include "engine/biff/messages.h"
#include "engine/cfb/compound_file.h"
#include "engine/cfb/little_endian.h"
#include "engine/error.h"
#include "engine/io/file.h"
#include "engine/ods/ods_workbook.h"
#include "engine/workbook.h"
#include "engine/xlsx/xlsx_workbook.h"
#include "engine/zip/zip_archive.h"

namespace vers::engine {
namespace {

enum class Format { Compound, BareBiff, OldBiff, Zip, Unknown };

Format recognise(std::span<const uint8_t> bytes) {
  if (cfb::has_signature(bytes)) return Format::Compound;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "PK\x03\x04", 4) == 0) return Format::Zip;
  if (bytes.size() >= 4) {
    const uint16_t first_record = read_u16(bytes.data());
    const uint16_t length = read_u16(bytes.data() + 2);
    if (first_record == 0x0809 && (length == 8 || length == 16)) return Format::BareBiff;
    if ((first_record == 0x0009 || first_record == 0x0209 || first_record == 0x0409) && length <= 16)
      return Format::OldBiff;
  }
  return Format::Unknown;
}

[[noreturn]] void not_a_workbook(const std::string& name) {
  throw EngineError(ErrorKind::NotWorkbook, "Файл «" + name + "» не является книгой Excel");
}

// An OpenDocument package names its kind in the "mimetype" member; a
// package without one is taken for a spreadsheet when it has content.xml.
bool is_opendocument_spreadsheet(const zip::Archive& archive) {
  constexpr std::string_view kSpreadsheetMime = "application/vnd.oasis.opendocument.spreadsheet";
  if (archive.contains("mimetype")) {
    const std::string mime = archive.read_small("mimetype", 256);
    return mime.starts_with(kSpreadsheetMime);  // also the "-template" kind
  }
  return archive.contains("content.xml") && !archive.contains("[Content_Types].xml");
}

// A zip archive holds an OpenDocument spreadsheet or an Office Open XML
// workbook, told apart by its members.
std::unique_ptr<Workbook> open_zip(io::File file) {
  auto archive = std::make_unique<zip::Archive>(std::move(file));
  if (is_opendocument_spreadsheet(*archive)) return ods::open_ods(std::move(archive));
  if (xlsx::find_workbook_part(*archive)) return xlsx::open_xlsx(std::move(archive));
  throw EngineError(ErrorKind::NotWorkbook,
                    "Файл «" + archive->display_name() + "» не является книгой: в архиве zip нет электронной таблицы");
}

std::unique_ptr<Workbook> open_file(io::File file) {
  if (file.size() == 0) throw EngineError(ErrorKind::NotWorkbook, "Файл «" + file.name() + "» пуст");
  switch (recognise(file.head(8))) {
    case Format::Compound:
    case Format::BareBiff:
      return biff::open_biff_workbook(std::move(file));
    case Format::OldBiff:
      biff::throw_old_format(file.name());
    case Format::Zip:
      return open_zip(std::move(file));
    case Format::Unknown:
      break;
  }
  not_a_workbook(file.name());
}

}  // namespace

std::unique_ptr<Workbook> open_workbook_bytes(std::vector<uint8_t> bytes, const std::string& display_name) {
  return open_file(io::File(std::move(bytes), display_name));
}

std::unique_ptr<Workbook> open_workbook(const std::string& path) { return open_file(io::File::open(path)); }

}  // namespace vers::engine
