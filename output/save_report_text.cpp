/*
 * Turns a finished SaveReport into text without changing it. The headline picks one sentence by
 * testing the report's lists in order of gravity, while the full text opens with the totals and
 * then adds a section for each list that has entries. Found paths are stored already escaped and
 * destination names are stored raw, so two small functions, chosen once per call, bring both to
 * the requested form and are handed to the line builders.
 */
#include "output/save_report_text.h"

#include <functional>

#include "output/save_report.h"
#include "search/size_text.h"

namespace rekovo {
namespace {

// Only exactly 1 takes the singular: 0 gives "0 files", 1 gives "1 file".
std::string Count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// How a found path (stored as listed) is written.
using PathText = std::function<std::string(const std::string&)>;

// Each part ends in ';' and the last character is then turned into the line end. With size 4096,
// 1024 bytes written and 512 unreadable, the line reads "cut short at 1024 of 4096 bytes; 512
// bytes could not be read from the source and are zeros".
std::string IncompleteLine(const SaveReport::Incomplete& file, const PathText& pathText) {
    std::string line = "  " + pathText(file.path) + ":";
    if (file.writtenBytes < file.size)
        line += " cut short at " + std::to_string(file.writtenBytes) + " of " +
                std::to_string(file.size) + " bytes;";
    if (file.unreadableBytes > 0) {
        // Appended piece by piece: gcc 12 at -O3 warns wrongly about " " + to_string.
        line += ' ';
        line += std::to_string(file.unreadableBytes);
        line += " bytes could not be read from the source and are zeros;";
    }
    // Replaces the last ';'. When neither part was added it replaces the ':' after the path, so
    // the line is never left open.
    line.back() = '\n';
    return line;
}

// `nameText` writes a name as it is in the destination.
std::string RenamedLine(const SaveReport::Renamed& item, const PathText& pathText,
                        const PathText& nameText) {
    std::string line = "  " + pathText(item.path) + ": " + nameText(item.takenName) + " -> " +
                       nameText(item.savedName);
    // Both sizes are given so the user can compare the kept file with the found one: existingBytes
    // 100 and size 900 read "has 100 of 900 bytes".
    if (item.differingFile) {
        line += " (the file ";
        line += nameText(item.takenName);
        line += " already there has ";
        line += std::to_string(item.existingBytes);
        line += " of ";
        line += std::to_string(item.size);
        line += " bytes, perhaps cut short by an earlier save; it was kept)";
    }
    return line + "\n";
}

std::string NotGoodLine(const SaveReport::NotGood& file, const PathText& pathText) {
    std::string line = "  " + pathText(file.path) + ": ";
    // An unknown condition returns before the cluster counts are written. Otherwise 3 of 8
    // clusters in use reads "saved, but 3 of its 8 clusters now belong to other files".
    if (file.condition == FileCondition::Unknown)
        return line + "saved, but whether its clusters now belong to other files is unknown\n";
    line += "saved, but ";
    line += std::to_string(file.clustersInUse);
    line += " of its ";
    line += std::to_string(file.clusters);
    return line + " clusters now belong to other files\n";
}

}  // namespace

// The first test that matches decides, so the order ranks the messages. A report with both notGood
// and renamed entries gets the sentence about clusters, and the new names show only in the full
// text.
std::string SaveReportHeadline(const SaveReport& report) {
    if (!report.complete()) return "Not every item was saved in full.";
    const bool savedAny = report.filesSaved > 0 || report.foldersSaved > 0;
    if (!report.leftOut.empty())
        return savedAny
                   ? "Every item was saved except those left out, as the collision policy chose."
                   : "Nothing was saved: every item was left out, as the collision policy chose.";
    // Reached only with leftOut empty, so nothing saved here means there was nothing to leave out
    // either.
    if (!savedAny) return "Nothing was saved.";
    // Saved in full, but perhaps with other files' bytes: not a plain success.
    if (!report.notGood.empty())
        return "Every item was saved; some from clusters that other files now hold.";
    if (!report.renamed.empty() || !report.shortened.empty())
        return "Every item was saved; some under another name.";
    return "Every item was saved.";
}

// Empty sections are omitted, so a save without remarks yields just the totals line. What is
// missing comes first, then doubtful content, then policy and naming.
std::string SaveReportText(const SaveReport& report, NameEscaping how) {
    // A listed path already carries its escapes and passes unchanged; escaping it again would
    // alter it.
    const PathText pathText = [how](const std::string& listed) {
        return how == NameEscaping::Listed ? listed : DisplayPath(listed);
    };
    // Names of the destination, as they are there.
    const PathText nameText = [how](const std::string& name) { return EscapedText(name, how); };
    // The destination is written in the Display form whatever `how` says; only found paths and
    // saved names follow `how`.
    std::string text = Count(report.filesSaved, "file", "files") + " and " +
                       Count(report.foldersSaved, "folder", "folders") + " saved, " +
                       FoundDriveSizeText(report.bytesSaved) + ", to " +
                       EscapedText(report.destination, NameEscaping::Display) + "\n";
    if (!report.notSaved.empty()) {
        text += "Not saved (" + std::to_string(report.notSaved.size()) + "):\n";
        for (const SaveReport::NotSaved& item : report.notSaved)
            text += "  " + pathText(item.path) + ": " + item.reason + "\n";
    }
    if (!report.incomplete.empty()) {
        text += "Saved incomplete (" + std::to_string(report.incomplete.size()) + "):\n";
        for (const SaveReport::Incomplete& file : report.incomplete)
            text += IncompleteLine(file, pathText);
    }
    if (!report.notGood.empty()) {
        text += "Saved from clusters in use (" + std::to_string(report.notGood.size()) + "):\n";
        for (const SaveReport::NotGood& file : report.notGood) text += NotGoodLine(file, pathText);
    }
    if (!report.leftOut.empty()) {
        text += "Left out, as the collision policy chose (" +
                std::to_string(report.leftOut.size()) + "):\n";
        for (const std::string& path : report.leftOut) text += "  " + pathText(path) + "\n";
    }
    if (!report.renamed.empty()) {
        text += "Saved under another name, as the name was taken (" +
                std::to_string(report.renamed.size()) + "):\n";
        for (const SaveReport::Renamed& item : report.renamed)
            text += RenamedLine(item, pathText, nameText);
    }
    if (!report.shortened.empty()) {
        text += "Saved under a shorter name (" + std::to_string(report.shortened.size()) + "):\n";
        for (const SaveReport::Shortened& item : report.shortened)
            text += "  " + pathText(item.path) + " -> " + nameText(item.savedName) + "\n";
    }
    return text;
}

}  // namespace rekovo
