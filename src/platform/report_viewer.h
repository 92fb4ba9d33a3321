// Shows the report on the desktop. The report is written in windows-1251,
// which the text editors of a Linux desktop do not expect: gedit shows it
// as Latin-1 gibberish, LibreOffice Writer as question marks, Mousepad asks
// for an encoding. So the desktop is handed a UTF-8 rendition of it, with
// a byte-order mark, kept in the user's cache folder under the report's own
// file name and written afresh every time. The report itself is left
// exactly as it is.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell.h"

namespace vers::platform {

// The report's text in UTF-8 with a byte-order mark in front; line ends
// are kept as they are.
std::string utf8_rendition(std::string_view windows1251);

class ReportViewer : public Shell {
 public:
  // `desktop` opens the rendition; renditions are kept in `folder`, made
  // when missing.
  ReportViewer(Shell& desktop, std::string folder);

  // Writes the rendition of the report at `report` and hands it to the
  // desktop. When the report cannot be read or the rendition cannot be
  // written, the report itself is handed over: the outcome of showing it is
  // not examined, as with any Shell open.
  void open(const std::string& report, ShowMode mode) override;

  // Where the rendition of a report is kept.
  std::string rendition_of(const std::string& report) const;

 private:
  bool write_rendition(const std::string& report, const std::string& rendition) const;

  Shell& desktop_;
  std::string folder_;
};

// The folder of the renditions: `user_cache_folder`/vers, empty when no
// cache folder is known.
std::string report_rendition_folder();

}  // namespace vers::platform
