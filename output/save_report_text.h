#pragma once
// The save report as text for the user: a one-line summary, then what was
// not saved, saved incomplete, left out, or saved under another name (the
// name was taken) or a shorter one. The command line prints it; the windows
// show it under its headline.

#include <functional>
#include <string>

namespace rekovo {

struct SaveReport;

// How a found item's path is written: as it stands, or escaped as a front
// end lists paths.
using PathText = std::function<std::string(const std::string&)>;

// The report's text, every line ending in '\n'.
std::string SaveReportText(const SaveReport& report, const PathText& pathText);

// One line above the report that sums it up, true to its counts: whether
// everything, part or nothing was saved, and why.
std::string SaveReportHeadline(const SaveReport& report);

}  // namespace rekovo
