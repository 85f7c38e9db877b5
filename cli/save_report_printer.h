#pragma once
// The save report as the command line shows it: a one-line summary, then
// what was left out, not saved, saved incomplete or under a shorter name.

#include <cstdio>
#include <string>

namespace rekovo {
struct SaveReport;
}

namespace rekovo::cli {

// The report's text with paths escaped as the listing writes them.
std::string SaveReportText(const SaveReport& report);

// Writes that text to `out` (stderr for the CLI).
void PrintSaveReport(const SaveReport& report, std::FILE* out);

}  // namespace rekovo::cli
