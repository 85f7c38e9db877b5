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
#include "engine/context/recovery_context.h"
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

// One column of a row. With number set, JSON gets the text without quotes or escaping, so the text
// must then be a valid number and not empty. The key appears in JSON only; tab-separated lines
// show the values by position, so the order of fields in a row is part of the output.
struct Field {
    const char* key;
    std::string text;
    bool number = false;
};
using Row = std::vector<Field>;

// One tab-separated line per row, or a JSON array of objects.
void PrintRows(const std::vector<Row>& rows, bool json) {
    // The text is built whole and printed once. Two rows in JSON give "[", "{...}," and "{...}" on
    // lines of their own, then "]"; the comma is put before each row but the first, so none
    // trails.
    std::string text = json ? "[" : "";
    for (size_t r = 0; r < rows.size(); ++r) {
        if (json) text += r ? ",\n{" : "\n{";
        for (size_t f = 0; f < rows[r].size(); ++f) {
            const Field& field = rows[r][f];
            if (f) text += json ? "," : "\t";
            if (json)
                text += std::string("\"") + field.key + "\":" + (field.number ? field.text : JsonString(field.text));
            else
                text += EscapedText(field.text, NameEscaping::Display);  // labels are the disk's
        }
        text += json ? "}" : "\n";
    }
    if (json) text += "\n]\n";
    Print(text);
}

// Why a path cannot be read, with the rights raw devices need.
std::string ReadProblemText(const std::string& path, int error) {
    std::string problem = path + ": " + std::strerror(error);
    if (error == EACCES || error == EPERM) problem += "; " + std::string(kRawDeviceRights);
    return problem;
}

// The reason a path cannot be read; "" when it can be opened for reading.
std::string ReadProblem(const std::string& path) {
    // Yields 0 or an errno value, which ReadProblemText puts into words.
    const int error = ReadOpenError(path);
    return error == 0 ? "" : ReadProblemText(path, error);
}

// The images named on the command line, each readable; otherwise prints why.
bool AllReadable(const std::vector<std::string>& paths) {
    // Goes on after a bad path, so that one run names every unreadable image. With no paths given
    // the answer is true.
    bool readable = true;
    for (const std::string& path : paths) {
        const std::string problem = ReadProblem(path);
        if (problem.empty()) continue;
        std::fprintf(stderr, "rekovo-cli: %s\n", problem.c_str());
        readable = false;
    }
    return readable;
}

// Returns the exit code so that a command can print and leave in one statement. Nothing goes to
// stdout, not even an empty array with --json.
int NothingListed(const char* what) {
    std::fprintf(stderr, "rekovo-cli: %s\n", what);
    return EXIT_STOPPED;
}

// The sector size arrives as text and is still marked as a number, so JSON shows it unquoted.
Row DriveRow(const LogicalDriveRecord& d) {
    return {{"name", d.name},
            {"fileSystem", d.fileSystem},
            {"size", d.sizeText},
            {"serial", d.serial},
            {"mediaType", std::to_string(d.mediaType), true},
            {"bytesPerSector", d.bytesPerSectorText, true}};
}

Row DiskRow(const PhysicalDiskRecord& d) {
    return {{"device", d.devicePath},
            {"name", DiskTreeText(d)},
            {"interface", d.interfaceType},
            {"bytesPerSector", std::to_string(d.bytesPerSector), true},
            {"totalSectors", std::to_string(d.totalSectors), true}};
}

// Takes both records of the same drive: the names and sizes come from one, the start sector from
// the other. The number is the drive's index in ctx.foundDrives, the one --found expects.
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
    // Four digits are enough for 4096 and keep stoul from throwing; larger values such as 9999 are
    // left to IsValidSectorSize.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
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
    // Set ahead of the switch as the code for a disk that cannot be used. SectorSizeFixed replaces
    // it with the usage code, and a search that runs replaces it with its own result.
    exitCode = EXIT_SOURCE;
    switch (opened.status) {
        case DiskOpenStatus::Opened:
            break;
        case DiskOpenStatus::CannotRead:
            std::fprintf(stderr, "rekovo-cli: %s\n", ReadProblemText(path, opened.error).c_str());
            return false;
        case DiskOpenStatus::NotADisk:
            std::fprintf(stderr, "rekovo-cli: %s\n", opened.reason.c_str());
            return false;
        case DiskOpenStatus::SectorSizeFixed:
            exitCode = Usage("--sector-size is for disk images; " + path + " tells its own");
            return false;
        // The one failing case that prints nothing here.
        case DiskOpenStatus::Refused:
            return false;
    }
    ui.beginPhase(Phase::Search, ctx);
    const OperationOutcome outcome = SearchLostDrives(ctx, opened.mediaCode);
    // A search that stopped or failed still returns true, so the caller can use the drives found
    // so far; exitCode keeps the fact that the list is incomplete.
    exitCode = outcome == OperationOutcome::Completed ? EXIT_DONE : EXIT_STOPPED;
    if (outcome == OperationOutcome::Stopped)
        std::fprintf(stderr, "rekovo-cli: search stopped; the list is incomplete\n");
    if (outcome == OperationOutcome::EndedByError)
        std::fprintf(stderr, "rekovo-cli: search ended by an error; the list is incomplete\n");
    return true;
}

// Unlike a partition number, 0 is valid here, since found drives are counted from 0. Nine digits
// at most keep the value within range, and an empty text is refused.
bool ParseDriveNumber(const std::string& text, size_t& number) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoul(text);
    return true;
}

}  // namespace

int DrivesCommand(RecoveryContext&, TerminalFrontend&, const Arguments& args) {
    // Checked before any listing, so one unreadable image ends the command without a partial
    // table.
    if (!AllReadable(args.positional)) return EXIT_SOURCE;
    std::vector<Row> rows;
    for (const LogicalDriveRecord& d : ListLogicalDrives(kSysClassBlock, kDevFolder, args.positional))
        rows.push_back(DriveRow(d));
    if (rows.empty()) return NothingListed("no FAT16, FAT32, exFAT or NTFS drive found");
    PrintRows(rows, args.has("--json"));
    return EXIT_DONE;
}

int DisksCommand(RecoveryContext&, TerminalFrontend&, const Arguments& args) {
    if (!AllReadable(args.positional)) return EXIT_SOURCE;
    std::vector<Row> rows;
    for (const PhysicalDiskRecord& d : ListPhysicalDisks(kSysClassBlock, kDevFolder, args.positional))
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
    // Index i is used for both lists, so ListFoundDrives has to keep the order and length of
    // ctx.foundDrives.
    for (size_t i = 0; i < drives.size(); ++i) rows.push_back(FoundRow(drives[i], ctx.foundDrives[i], i));
    PrintRows(rows, args.has("--json"));
    // The code of the search: a list cut short is printed, yet ends with EXIT_STOPPED.
    return exitCode;
}

bool OpenAndScanFound(RecoveryContext& ctx, TerminalFrontend& ui, const std::string& disk,
                      const Arguments& args, int& exitCode) {
    size_t number = 0;
    // Parsed before the search, so that a mistyped number is told at once and not after reading
    // the disk.
    if (!ParseDriveNumber(args.value("--found"), number)) {
        exitCode = Usage("--found takes the number of a lost drive, from 0");
        return false;
    }
    if (!OpenAndSearch(ctx, ui, disk, args, exitCode)) return false;
    // Replaces the search's code. A search stopped early is no obstacle if the wanted drive was
    // already found; from here a failure is one of the source, until the scan sets its own code.
    exitCode = EXIT_SOURCE;
    // With three drives found, 0 to 2 are valid and 3 is refused. This has to come before
    // PrepareFoundDrive, which is given the number as an index.
    if (number >= ctx.foundDrives.size()) {
        std::fprintf(stderr, "rekovo-cli: %s has no lost logical drive %zu (%zu found)\n",
                     disk.c_str(), number, ctx.foundDrives.size());
        return false;
    }
    if (!PrepareFoundDrive(ctx, number)) return false;
    // Begun only now, because OpenAndSearch started the Search phase and the scan's progress is
    // worded and timed separately.
    ui.beginPhase(Phase::Scan, ctx);
    exitCode = ScanExitCode(RunScan(ctx, DriveSource::Found));
    return true;
}

// The presence of --found decides, not its value: an empty one still goes to OpenAndScanFound,
// which answers with the usage error.
bool OpenAndScanSource(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args,
                       const std::string& source, int& exitCode) {
    if (args.values.count("--found"))
        return OpenAndScanFound(ctx, ui, source, args, exitCode);
    return OpenAndScan(ctx, ui, source, exitCode);
}

}  // namespace rekovo::cli
