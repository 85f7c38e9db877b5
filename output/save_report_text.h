#pragma once
// The save report as text for the user: a one-line summary, then what was
// not saved, saved incomplete, left out or saved under a shorter name. The
// command line prints it; the windows show it.

#include <string>

namespace rekovo {

struct SaveReport;

// The report's text, every line ending in '\n'.
std::string SaveReportText(const SaveReport& report);

}  // namespace rekovo
