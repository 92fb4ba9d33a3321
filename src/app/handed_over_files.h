// The workbooks among the files and folders handed to the window from
// outside its dialog: dropped on the list from a file manager, or named on
// the command line when the desktop opens a workbook "with" the program.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

class QMimeData;

namespace vers::app {

// True for the file names of the workbook kinds the checker reads (.xls,
// .xlt, .ods, .xlsx, .xlsm, in any case).
bool is_workbook_name(const QString& path);

// A workbook file stands as given, made absolute; a folder gives the
// workbooks directly inside it, in name order as a file manager shows them;
// anything else is left out.
std::vector<std::string> workbooks_among(const QStringList& paths);

// The local files and folders that a drop carries; none when it carries
// anything else (text, web addresses).
QStringList dropped_paths(const QMimeData& data);

}  // namespace vers::app
