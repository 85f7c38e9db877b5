// The verbs that list drives and disks and search a disk for lost drives.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/item_listing.h"
#include "cli/stdout_text.h"
#include "cli/terminal_frontend.h"
#include "disk/read_only_open.h"
#include "engine/context/recovery_context.h"
#include "engine/deep/deep_scan.h"
#include "engine/listing_facts.h"
#include "engine/name_escape.h"
#include "engine/open_volume.h"
#include "engine/scan_driver.h"
#include "search/block_sysfs.h"
#include "search/found_drive.h"
#include "search/logical_drives.h"
#include "search/lost_partition_search.h"
#include "search/physical_disks.h"

namespace rekovo::cli {
namespace {

// One named value of an output row. The key is written in JSON alone; with number set, the text
// goes out without quotes there, so it must already be a valid JSON number.
struct Field {
    const char* key;
    std::string text;
    bool number = false;
};
using Row = std::vector<Field>;

// One tab-separated line per row, or a JSON array of objects.
void PrintRows(const std::vector<Row>& rows, bool json) {
    // The whole output is built first and printed in one call. As JSON, each object starts on its
    // own line, with the comma at the end of the line before. Callers turn an empty list away
    // before they get here.
    std::string text = json ? "[" : "";
    for (size_t r = 0; r < rows.size(); ++r) {
        if (json) text += r ? ",\n{" : "\n{";
        for (size_t f = 0; f < rows[r].size(); ++f) {
            const Field& field = rows[r][f];
            if (f) text += json ? "," : "\t";
            if (json)
                text += std::string("\"") + field.key +
                        "\":" + (field.number ? field.text : JsonString(field.text));
            else
                text += EscapedText(field.text, NameEscaping::Display);  // labels are the disk's
        }
        text += json ? "}" : "\n";
    }
    if (json) text += "\n]\n";
    Print(text);
}

// The reason an image named for a list cannot be read; "" when it can be.
std::string ReadProblem(const std::string& path) {
    ReadOnlyOpen failed;
    failed.error = ReadOpenError(path);
    return failed.error == 0 ? "" : OpenProblemText(path, failed);
}

// The images named on the command line, each readable; otherwise prints why.
bool AllReadable(const std::vector<std::string>& paths) {
    // Goes on after a bad image, so that one run names each path that cannot be read.
    bool readable = true;
    for (const std::string& path : paths) {
        const std::string problem = ReadProblem(path);
        if (problem.empty()) continue;
        std::fprintf(stderr, "rekovo-cli: %s\n", problem.c_str());
        readable = false;
    }
    return readable;
}

// An empty list counts as a failure, with a line on stderr, so a script can tell it from a list by
// the exit code.
int NothingListed(const char* what) {
    std::fprintf(stderr, "rekovo-cli: %s\n", what);
    return EXIT_STOPPED;
}

// A partition of an image adds its number and start (scan IMAGE --partition N).
Row DriveRow(const LogicalDriveRecord& d) {
    Row row{{"name", d.name},
            {"fileSystem", d.fileSystem},
            {"size", d.sizeText},
            {"serial", d.serial},
            {"mediaType", std::to_string(d.mediaType), true},
            {"bytesPerSector", d.bytesPerSectorText, true},
            {"label", d.label}};
    // Rows can differ in width: seven fields for a drive without a partition number, nine with
    // one. New fields placed before these shift the columns of the tab-separated form.
    if (d.partitionNumber != 0) {
        row.push_back({"partition", std::to_string(d.partitionNumber), true});
        row.push_back({"startSector", std::to_string(d.startSector), true});
    }
    return row;
}

Row DiskRow(const PhysicalDiskRecord& d) {
    return {{"device", d.devicePath},
            {"name", DiskTreeText(d)},
            {"interface", d.interfaceType},
            {"bytesPerSector", std::to_string(d.bytesPerSector), true},
            {"totalSectors", std::to_string(d.totalSectors), true}};
}

// The number is the position in the found list, from 0, and is what --found takes later.
Row FoundRow(const LogicalDriveRecord& d, const VolumeInfo& v, size_t number) {
    return {{"number", std::to_string(number), true},
            {"name", d.name},
            {"fileSystem", d.fileSystem},
            {"startSector", std::to_string(v.partitionStartLba), true},
            {"size", d.sizeText},
            {"serial", d.serial}};
}

// --sector-size: 512 to 4096 bytes, a power of two; 0 when not given.
bool ParseSectorSize(const Arguments& args, uint32_t& bytes) {
    bytes = 0;
    if (!args.values.count("--sector-size")) return true;
    const std::string text = args.value("--sector-size");
    // At most four digits keep std::stoul from throwing; 0512 reads as 512, while 16384 is refused
    // by its length before IsValidSectorSize is asked.
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    bytes = static_cast<uint32_t>(std::stoul(text));
    return IsValidSectorSize(bytes);
}

// Opens DISK and searches it; the found drives are in ctx.foundDrives.
bool OpenAndSearch(RecoveryContext& ctx, TerminalFrontend& ui, const std::string& path,
                   const Arguments& args, int& exitCode) {
    uint32_t sectorSize = 0;
    if (!ParseSectorSize(args, sectorSize)) {
        exitCode = Usage("--sector-size takes 512, 1024, 2048 or 4096");
        return false;
    }
    const DiskOpenResult opened = OpenDiskAtPath(ctx, path, sectorSize, kSysClassBlock);
    // Set ahead for the failures below that return without a code of their own; a refused
    // --sector-size replaces it with the usage code, and a search that ran with its own.
    exitCode = EXIT_SOURCE;
    switch (opened.status) {
        case DiskOpenStatus::Opened:
            break;
        case DiskOpenStatus::CannotRead:
            std::fprintf(stderr, "rekovo-cli: %s\n", opened.reason.c_str());
            return false;
        case DiskOpenStatus::NotADisk:
            std::fprintf(stderr, "rekovo-cli: %s\n", opened.reason.c_str());
            return false;
        case DiskOpenStatus::SectorSizeFixed:
            exitCode = Usage("--sector-size is for disk images; " + path + " tells its own");
            return false;
        case DiskOpenStatus::Refused:
            return false;
    }
    ui.beginPhase(Phase::Search, ctx);
    const OperationOutcome outcome = SearchLostDrives(ctx, opened.mediaCode);
    exitCode = outcome == OperationOutcome::Completed ? EXIT_DONE : EXIT_STOPPED;
    if (ctx.searchStopped) std::fprintf(stderr, "rekovo-cli: %s\n", kSearchStoppedText);
    if (outcome == OperationOutcome::EndedByError)
        std::fprintf(stderr, "rekovo-cli: search ended by an error; the list is incomplete\n");
    // True also after a stopped or failed search: the drives found up to then can still be used,
    // and exitCode carries the difference.
    return true;
}

bool ParseDriveNumber(const std::string& text, size_t& number) {
    // Nine digits at most, so the largest value is 999999999 and std::stoul cannot overflow.
    // Unlike a partition number, 0 is valid here: it names the first found drive.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoul(text);
    return true;
}

}  // namespace

int DrivesCommand(RecoveryContext&, TerminalFrontend&, const Arguments& args) {
    if (!AllReadable(args.positional)) return EXIT_SOURCE;
    std::vector<Row> rows;
    for (const LogicalDriveRecord& d :
         ListLogicalDrives(kSysClassBlock, kDevFolder, args.positional))
        rows.push_back(DriveRow(d));
    if (rows.empty()) return NothingListed("no FAT16, FAT32, exFAT or NTFS drive found");
    PrintRows(rows, args.has("--json"));
    return EXIT_DONE;
}

int DisksCommand(RecoveryContext&, TerminalFrontend&, const Arguments& args) {
    if (!AllReadable(args.positional)) return EXIT_SOURCE;
    std::vector<Row> rows;
    for (const PhysicalDiskRecord& d :
         ListPhysicalDisks(kSysClassBlock, kDevFolder, args.positional))
        rows.push_back(DiskRow(d));
    if (rows.empty()) return NothingListed("no disk found");
    PrintRows(rows, args.has("--json"));
    return EXIT_DONE;
}

int SearchCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args) {
    int exitCode = EXIT_DONE;
    const std::string& disk = args.positional[0];
    if (!OpenAndSearch(ctx, ui, disk, args, exitCode)) return exitCode;
    const std::vector<LogicalDriveRecord> drives = ListFoundDrives(ctx);
    if (drives.empty()) {
        std::fprintf(stderr, "rekovo-cli: no lost drives found on %s\n", disk.c_str());
        return EXIT_STOPPED;
    }
    std::vector<Row> rows;
    // Relies on ListFoundDrives giving one record per entry of ctx.foundDrives in the same order;
    // otherwise a row would pair one drive's name with another's start sector.
    for (size_t i = 0; i < drives.size(); ++i)
        rows.push_back(FoundRow(drives[i], ctx.foundDrives[i], i));
    PrintRows(rows, args.has("--json"));
    return exitCode;
}

bool OpenAndScanFound(RecoveryContext& ctx, TerminalFrontend& ui, const std::string& disk,
                      const Arguments& args, int& exitCode) {
    size_t number = 0;
    // Parsed before the search, so a mistyped number is told at once and not after the disk was
    // read.
    if (!ParseDriveNumber(args.value("--found"), number)) {
        exitCode = Usage("--found takes the number of a lost drive, from 0");
        return false;
    }
    if (!OpenAndSearch(ctx, ui, disk, args, exitCode)) return false;
    // Replaces the search's code: a stopped search does not matter as long as the wanted drive was
    // found. With two found, 0 and 1 go on and 2 is refused with EXIT_SOURCE.
    exitCode = EXIT_SOURCE;
    if (number >= ctx.foundDrives.size()) {
        std::fprintf(stderr, "rekovo-cli: %s has no lost logical drive %zu (%zu found)\n",
                     disk.c_str(), number, ctx.foundDrives.size());
        return false;
    }
    if (!PrepareFoundDrive(ctx, number)) return false;
    ui.beginPhase(Phase::Scan, ctx);
    exitCode = ScanExitCode(ctx, RunScan(ctx, DriveSource::Found));
    return true;
}

namespace {

// A source that holds no volume this program reads (or none at all, as a
// card whose table and boot sector were wiped) is opened whole.
bool OpenUnrecognisedWhole(RecoveryContext& ctx, const std::string& source) {
    std::string problem;
    if (OpenWholeDevice(ctx, source, problem)) {
        std::fprintf(stderr, "rekovo-cli: deep scan of all of %s\n", source.c_str());
        return true;
    }
    std::fprintf(stderr, "rekovo-cli: %s\n", problem.c_str());
    return false;
}

}  // namespace

// Picks the found-drive or the plain route, then adds the deep scan when asked for. True means
// items may be listed, with exitCode telling whether the last scan run completed; false means
// there is nothing to list and exitCode is the reason.
bool OpenAndScanSource(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args,
                       const std::string& source, int& exitCode) {
    if (args.values.count("--found") && args.values.count("--partition")) {
        exitCode =
            Usage("--found is for a whole disk, --partition for one partition of it: give one");
        return false;
    }
    const bool opened = args.values.count("--found")
                            ? OpenAndScanFound(ctx, ui, source, args, exitCode)
                            : OpenAndScan(ctx, ui, source, args, exitCode);
    if (!args.has("--deep")) return opened;
    if (!opened) {
        // The whole source is tried just when a plain open failed with EXIT_SOURCE; usage errors
        // and a chosen drive or partition stay failures. OpenUnrecognisedWhole stands last because
        // it opens the source and prints, and must not run when an earlier test settles it. The
        // first failure's message is already on stderr by then.
        if (exitCode != EXIT_SOURCE || args.values.count("--found") ||
            args.values.count("--partition") || !OpenUnrecognisedWhole(ctx, source))
            return false;
        // Clears the failed open's code, or the test below would skip the deep scan.
        exitCode = EXIT_DONE;
    }
    // An ordinary scan that was stopped or failed is not followed by a deep one; what it found is
    // still handed back.
    if (exitCode != EXIT_DONE) return true;
    ui.beginPhase(Phase::DeepScan, ctx);
    exitCode = ScanExitCode(ctx, RunDeepScan(ctx));
    return true;
}

}  // namespace rekovo::cli
