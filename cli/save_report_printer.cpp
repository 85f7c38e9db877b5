#include "cli/save_report_printer.h"

#include "cli/item_listing.h"
#include "output/save_report.h"
#include "search/size_text.h"

namespace rekovo::cli {
namespace {

// Paths as the listing writes them, so that a name holding a newline stays
// on its line.
std::string Listed(const std::string& path) {
    std::string out;
    AppendEscapedPath(out, path);
    return out;
}

std::string Count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string IncompleteLine(const SaveReport::Incomplete& file) {
    std::string line = "  " + Listed(file.path) + ":";
    if (file.writtenBytes < file.size)
        line += " cut short at " + std::to_string(file.writtenBytes) + " of " +
                std::to_string(file.size) + " bytes;";
    if (file.unreadableBytes > 0) {
        // Appended piece by piece: gcc 12 at -O3 warns wrongly about " " + to_string.
        line += ' ';
        line += std::to_string(file.unreadableBytes);
        line += " bytes could not be read from the source and are zeros;";
    }
    line.back() = '\n';
    return line;
}

}  // namespace

std::string SaveReportText(const SaveReport& report) {
    std::string text = Count(report.filesSaved, "file", "files") + " and " +
                       Count(report.foldersSaved, "folder", "folders") + " saved, " +
                       FoundDriveSizeText(report.bytesSaved) + ", to " + Listed(report.destination) +
                       "\n";
    if (!report.notSaved.empty()) {
        text += "Not saved (" + std::to_string(report.notSaved.size()) + "):\n";
        for (const SaveReport::NotSaved& item : report.notSaved)
            text += "  " + Listed(item.path) + ": " + item.reason + "\n";
    }
    if (!report.incomplete.empty()) {
        text += "Saved incomplete (" + std::to_string(report.incomplete.size()) + "):\n";
        for (const SaveReport::Incomplete& file : report.incomplete) text += IncompleteLine(file);
    }
    if (!report.leftOut.empty()) {
        text += "Left out, as the collision policy chose (" + std::to_string(report.leftOut.size()) +
                "):\n";
        for (const std::string& path : report.leftOut) text += "  " + Listed(path) + "\n";
    }
    if (!report.shortened.empty()) {
        text += "Saved under a shorter name (" + std::to_string(report.shortened.size()) + "):\n";
        for (const SaveReport::Shortened& item : report.shortened)
            text += "  " + Listed(item.path) + " -> " + Listed(item.savedName) + "\n";
    }
    return text;
}

void PrintSaveReport(const SaveReport& report, std::FILE* out) {
    std::fputs(SaveReportText(report).c_str(), out);
    std::fflush(out);
}

}  // namespace rekovo::cli
