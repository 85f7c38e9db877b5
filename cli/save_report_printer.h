#pragma once
// The save report as the command line shows it: a one-line summary, then
// what was left out, not saved, saved incomplete or under a shorter name.

#include <cstdio>

namespace rekovo {
struct SaveReport;
}

namespace rekovo::cli {

// Writes SaveReportText (output/save_report_text.h) to `out` (stderr for the CLI).
void PrintSaveReport(const SaveReport& report, std::FILE* out);

}  // namespace rekovo::cli
