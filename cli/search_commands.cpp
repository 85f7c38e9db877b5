// The verbs that list drives and disks and search a disk for lost drives.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/item_listing.h"
#include "cli/terminal_frontend.h"
#include "engine/context/operation.h"
#include "engine/context/recovery_context.h"
#include "engine/scan_driver.h"
#include "frontend/frontend.h"
#include "search/block_sysfs.h"
#include "search/found_drive.h"
#include "search/logical_drives.h"
#include "search/lost_partition_search.h"
#include "search/physical_disks.h"

namespace rekovo::cli {
namespace {

struct Field {
    const char* key;
    std::string text;
    bool number = false;
};
using Row = std::vector<Field>;

// One tab-separated line per row, or a JSON array of objects.
void PrintRows(const std::vector<Row>& rows, bool json) {
    if (json) std::fputs("[", stdout);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (json) std::fputs(r ? ",\n{" : "\n{", stdout);
        for (size_t f = 0; f < rows[r].size(); ++f) {
            const Field& field = rows[r][f];
            if (json)
                std::printf("%s\"%s\":%s", f ? "," : "", field.key,
                            field.number ? field.text.c_str() : JsonString(field.text).c_str());
            else
                std::printf("%s%s", f ? "\t" : "", field.text.c_str());
        }
        std::fputs(json ? "}" : "\n", stdout);
    }
    if (json) std::fputs("\n]\n", stdout);
}

// No drive or disk to show: the list's own error box, and exit code 1.
int NothingListed(TerminalFrontend& ui) {
    ui.message(kNoDrivesText, "Error", Icon::Error, Buttons::Ok);
    return EXIT_STOPPED;
}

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

Row FoundRow(const LogicalDriveRecord& d, const VolumeInfo& v, size_t number) {
    return {{"number", std::to_string(number), true},
            {"name", d.name},
            {"fileSystem", d.fileSystem},
            {"startSector", std::to_string(v.partitionStartLba), true},
            {"size", d.sizeText},
            {"serial", d.serial}};
}

// Opens DISK and searches it; the found drives are in ctx.foundDrives.
bool OpenAndSearch(RecoveryContext& ctx, TerminalFrontend& ui, const std::string& path,
                   int& exitCode) {
    PhysicalDiskRecord disk;
    std::string error;
    exitCode = EXIT_SOURCE;
    if (!DescribeDisk(path, kSysClassBlock, disk, error)) {
        std::fprintf(stderr, "rekovo-cli: %s\n", error.c_str());
        return false;
    }
    if (!OpenDiskForSearch(ctx, disk)) return false;
    const OperationOutcome outcome =
        RunOperation(ctx, [&] { SearchLostDrives(ctx, &ui, DiskMediaCode(disk)); });
    exitCode = outcome == OperationOutcome::Completed ? EXIT_DONE : EXIT_STOPPED;
    if (outcome == OperationOutcome::Stopped)
        std::fprintf(stderr, "rekovo-cli: search stopped; the list is incomplete\n");
    if (outcome == OperationOutcome::EndedByError)
        std::fprintf(stderr, "rekovo-cli: search ended by an error; the list is incomplete\n");
    return true;
}

bool ParseDriveNumber(const std::string& text, size_t& number) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoul(text);
    return true;
}

}  // namespace

int DrivesCommand(RecoveryContext&, TerminalFrontend& ui, const Arguments& args) {
    std::vector<Row> rows;
    for (const LogicalDriveRecord& d : ListLogicalDrives(kSysClassBlock, kDevFolder, args.positional))
        rows.push_back(DriveRow(d));
    if (rows.empty()) return NothingListed(ui);
    PrintRows(rows, args.has("--json"));
    return EXIT_DONE;
}

int DisksCommand(RecoveryContext&, TerminalFrontend& ui, const Arguments& args) {
    std::vector<Row> rows;
    for (const PhysicalDiskRecord& d : ListPhysicalDisks(kSysClassBlock, kDevFolder, args.positional))
        rows.push_back(DiskRow(d));
    if (rows.empty()) return NothingListed(ui);
    PrintRows(rows, args.has("--json"));
    return EXIT_DONE;
}

int SearchCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args) {
    if (args.positional.size() != 1) return Usage("search takes one DISK");
    int exitCode = EXIT_DONE;
    if (!OpenAndSearch(ctx, ui, args.positional[0], exitCode)) return exitCode;
    const std::vector<LogicalDriveRecord> drives = ListFoundDrives(ctx);
    if (drives.empty()) {
        NothingListed(ui);
        return EXIT_STOPPED;
    }
    std::vector<Row> rows;
    for (size_t i = 0; i < drives.size(); ++i) rows.push_back(FoundRow(drives[i], ctx.foundDrives[i], i));
    PrintRows(rows, args.has("--json"));
    return exitCode;
}

bool OpenAndScanFound(RecoveryContext& ctx, TerminalFrontend& ui, const std::string& disk,
                      const std::string& found, int& exitCode) {
    size_t number = 0;
    if (!ParseDriveNumber(found, number)) {
        exitCode = Usage("--found takes the number of a lost drive, from 0");
        return false;
    }
    if (!OpenAndSearch(ctx, ui, disk, exitCode)) return false;
    exitCode = EXIT_SOURCE;
    if (number >= ctx.foundDrives.size()) {
        std::fprintf(stderr, "rekovo-cli: %s has no lost logical drive %zu (%zu found)\n",
                     disk.c_str(), number, ctx.foundDrives.size());
        return false;
    }
    if (!PrepareFoundDrive(ctx, number)) return false;
    exitCode = ScanExitCode(RunScan(ctx, DRIVE_FOUND, &ui));
    return true;
}

bool OpenAndScanSource(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args,
                       const std::string& source, int& exitCode) {
    if (args.values.count("--found"))
        return OpenAndScanFound(ctx, ui, source, args.value("--found"), exitCode);
    return OpenAndScan(ctx, ui, source, exitCode);
}

}  // namespace rekovo::cli
