#pragma once
// The save report as text for the user: a one-line summary, then what was
// not saved, saved incomplete, left out or saved under a shorter name. The
// command line prints it; the windows show it.

#include <string>

#include "engine/name_escape.h"

namespace rekovo {

struct SaveReport;

// The report's text, every line ending in '\n'. Found paths and saved names
// are written as the command line lists them (NameEscaping::Listed) or as a
// window shows them (NameEscaping::Display).
std::string SaveReportText(const SaveReport& report, NameEscaping how);

}  // namespace rekovo
