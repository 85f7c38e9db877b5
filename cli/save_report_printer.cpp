#include "cli/save_report_printer.h"

#include "output/save_report_text.h"

namespace rekovo::cli {

// Paths as the listing writes them, so that a name holding a newline stays
// on its line and no control reaches the terminal.
std::string SaveReportText(const SaveReport& report) {
    return rekovo::SaveReportText(report, NameEscaping::Listed);
}

void PrintSaveReport(const SaveReport& report, std::FILE* out) {
    std::fputs(SaveReportText(report).c_str(), out);
}

}  // namespace rekovo::cli
