#pragma once
// The save report as text for the user: a one-line summary, then what was
// not saved, saved incomplete, left out, or saved under another name (the
// name was taken) or a shorter one. The command line prints it; the windows
// show it under its headline.

#include <string>

#include "engine/name_escape.h"

namespace rekovo {

struct SaveReport;

// The report's text, every line ending in '\n'. Found paths and saved names
// are written as the command line lists them (NameEscaping::Listed) or as a
// window shows them (NameEscaping::Display).
std::string SaveReportText(const SaveReport& report, NameEscaping how);

// One line above the report that sums it up, true to its counts: whether
// everything, part or nothing was saved, and why.
std::string SaveReportHeadline(const SaveReport& report);

}  // namespace rekovo
