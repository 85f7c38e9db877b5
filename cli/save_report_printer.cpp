#include "cli/save_report_printer.h"

#include "cli/item_listing.h"
#include "output/save_report_text.h"

namespace rekovo::cli {

// Paths as the listing writes them, so that a name holding a newline stays
// on its line.
std::string SaveReportText(const SaveReport& report) {
    return rekovo::SaveReportText(report, [](const std::string& path) {
        std::string out;
        AppendEscapedPath(out, path);
        return out;
    });
}

void PrintSaveReport(const SaveReport& report, std::FILE* out) {
    std::fputs(SaveReportText(report).c_str(), out);
}

}  // namespace rekovo::cli
