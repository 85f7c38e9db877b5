#include "cli/save_report_printer.h"

#include "output/save_report_text.h"

namespace rekovo::cli {

void PrintSaveReport(const SaveReport& report, std::FILE* out) {
    std::fputs(SaveReportText(report).c_str(), out);
    std::fflush(out);
}

}  // namespace rekovo::cli
