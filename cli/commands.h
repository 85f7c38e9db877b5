#pragma once
// The verbs of rekovo-cli: each a thin adapter over engine calls.

#include <string>

#include "cli/arguments.h"
#include "frontend/frontend.h"
#include "output/save_request.h"

namespace rekovo {
struct RecoveryContext;
}

namespace rekovo::cli {

class TerminalFrontend;

// Prints a usage problem and where to find the usage; returns EXIT_USAGE.
int Usage(const std::string& problem);

// Opens SOURCE (a volume, or partition --partition N of a whole-disk image)
// and builds its tree. On failure prints why and
// returns false with the exit code to use.
bool OpenAndScan(RecoveryContext& ctx, TerminalFrontend& ui, const std::string& source,
                 const Arguments& args, int& exitCode);

// Opens DISK (a whole disk or disk image, read at --sector-size when given),
// searches it for lost drives and builds the tree of the lost drive --found
// names (its number, from 0).
bool OpenAndScanFound(RecoveryContext& ctx, TerminalFrontend& ui, const std::string& disk,
                      const Arguments& args, int& exitCode);

// The exit code of a scan that ended so; says on stderr when the list is
// partial (stopped, ended by an error, a volume cut short).
int ScanExitCode(const RecoveryContext& ctx, OperationOutcome outcome);

// OpenAndScanFound when the arguments hold --found N, else OpenAndScan;
// --found and --partition together are a usage error. With --deep the deep
// scan follows, and a SOURCE that holds no volume is deep-scanned whole.
bool OpenAndScanSource(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args,
                       const std::string& source, int& exitCode);

int ScanCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args);
int CatCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args);
int DrivesCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args);
int DisksCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args);
int SearchCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args);
int RecoverCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args);
int BurnersCommand(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args);
// recover --burn DEVICE: the save of `options` (its destination the cache
// location) burned to DEVICE.
int RecoverBurn(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args,
                const SaveOptions& options);

}  // namespace rekovo::cli
