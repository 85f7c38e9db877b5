/*
 * Lists the burn drives and burns a recovered selection to one of them. Both commands get their
 * drives from MakeKit, and the burn resolves its device before the source is opened, so a wrong
 * address ends as a usage error before the scan. From there control goes to OpenAndScanSource,
 * then to BurnWithOptions, whose result decides the message and the exit code.
 */
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/commands.h"
#include "cli/stdout_text.h"
#include "cli/terminal_frontend.h"
#include "engine/context/recovery_context.h"
#include "output/burn/burn_job.h"
#include "output/burn/libburn_kit.h"

namespace rekovo::cli {
namespace {

bool IsPseudoDrive(const std::string& address) {
    // With position 0 rfind looks at the start only, so this tests for a prefix.
    return address.rfind("stdio:", 0) == 0;
}

const char* MediumText(MediumState state) {
    switch (state) {
        case MediumState::NoMedium:
            return "no medium";
        case MediumState::NotReady:
            return "not ready";
        case MediumState::Blank:
            return "blank";
        case MediumState::Appendable:
            return "appendable";
        case MediumState::Closed:
            return "closed";
        case MediumState::NotWritable:
            return "not writable";
    }
    return "";
}

// The kit with the real drives, unless only a stdio: drive is wanted, and
// the stdio: addresses given; false with the reason when one is not usable.
std::unique_ptr<LibburnKit> MakeKit(const std::vector<std::string>& pseudoDrives, bool scanDrives,
                                    std::string& error) {
    auto kit = std::make_unique<LibburnKit>(scanDrives);
    for (const std::string& address : pseudoDrives)
        if (!kit->addPseudoDrive(address, error)) return nullptr;
    return kit;
}

}  // namespace

int BurnersCommand(RecoveryContext&, TerminalFrontend&, const Arguments& args) {
    // Checked before the kit is made, so no drive is scanned for a wrong argument.
    for (const std::string& address : args.positional)
        if (!IsPseudoDrive(address))
            return Usage(address + ": only stdio:FILE drives can be added");
    std::string error;
    std::unique_ptr<LibburnKit> kit = MakeKit(args.positional, true, error);
    if (!kit) return Usage(error);
    std::string text;
    for (int i = 0; i < kit->burnerDeviceCount(); ++i) {
        const bool answers = kit->burnerSelectDevice(i);
        // The write and medium queries take no index and speak of the drive selected above, so one
        // that does not answer is not asked: it is listed as "cannot write" and "not ready".
        text += kit->burnerDeviceName(i) + "\t" +
                (answers && kit->burnerCanWrite() ? "writes" : "cannot write") + "\t" +
                (answers ? MediumText(kit->burnerMediumState()) : "not ready") + "\n";
    }
    Print(text);
    return EXIT_DONE;
}

int RecoverBurn(RecoveryContext& ctx, TerminalFrontend& ui, const Arguments& args,
                const SaveOptions& options) {
    const std::string device = args.value("--burn");
    std::string error;
    const bool pseudo = IsPseudoDrive(device);
    std::unique_ptr<LibburnKit> kit = MakeKit(
        pseudo ? std::vector<std::string>{device} : std::vector<std::string>{}, !pseudo, error);
    if (!kit) return Usage(error);
    const int index = kit->deviceIndex(device);
    if (index < 0) return Usage(device + ": no such burn device; rekovo-cli burners lists them");
    const std::string address = kit->deviceAddress(index);

    BurnRequest request;
    request.save = options;
    request.save.burnDevice = index;
    // Set only when given; value() would otherwise replace the request's own default with its
    // fallback.
    if (args.values.count("--label")) request.label = args.value("--label");

    int exitCode = EXIT_DONE;
    if (!OpenAndScanSource(ctx, ui, args, args.positional[0], exitCode)) return exitCode;
    // Even after a true result only EXIT_DONE leads on to the burn, so a scan that ended with
    // another code writes no disc.
    if (exitCode != EXIT_DONE) return exitCode;
    ui.beginPhase(Phase::Save, ctx);
    const BurnJobResult burned = BurnWithOptions(ctx, *kit, request);
    if (burned.nothingSelected) {
        std::fprintf(stderr, "rekovo-cli: no item matches --select\n");
        return EXIT_STOPPED;
    }
    // A burn stopped after its save gets no message here.
    if (burned.burn == BurnOutcome::Written)
        std::fprintf(stderr, "rekovo-cli: burned one session of %llu blocks (2048 bytes) to %s\n",
                     static_cast<unsigned long long>(burned.imageBlocks), address.c_str());
    else if (burned.save == SaveResult::Stopped)
        std::fprintf(stderr, "rekovo-cli: stopped while saving the cache; nothing was burned\n");
    else if (burned.burn != BurnOutcome::Stopped)
        std::fprintf(stderr, "rekovo-cli: nothing was burned to %s\n", address.c_str());
    // Both halves must succeed: a session written from a save that did not complete is reported as
    // burned but still ends in EXIT_STOPPED.
    return burned.burn == BurnOutcome::Written && burned.save == SaveResult::Completed
               ? EXIT_DONE
               : EXIT_STOPPED;
}

}  // namespace rekovo::cli
