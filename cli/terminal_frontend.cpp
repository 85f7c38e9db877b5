#include "cli/terminal_frontend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/save_report_printer.h"
#include "engine/context/recovery_context.h"
#include "engine/name_escape.h"
#include "engine/sector_reader.h"
#include "engine/utf8.h"
#include "output/new_name.h"
#include "search/size_text.h"

namespace rekovo::cli {

TerminalFrontend::TerminalFrontend() : showProgress_(isatty(STDERR_FILENO) != 0) {}

TerminalFrontend::~TerminalFrontend() {
    finishProgress();
}

void TerminalFrontend::beginPhase(Phase phase, const RecoveryContext& ctx) {
    finishProgress();
    phase_ = phase;
    ctx_ = &ctx;
    started_ = std::chrono::steady_clock::now();
    lastDrawn_ = {};
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string Format(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string DurationText(double seconds) {
    const auto whole = static_cast<uint64_t>(seconds);
    if (whole >= 3600) return Format("%lu:%02lu:%02lu", whole / 3600, whole / 60 % 60, whole % 60);
    return Format("%lu:%02lu", whole / 60, whole % 60);
}

// What a scan's progress counts: the pass over the $MFT reads records, the
// FAT folder search clusters; "" for the walk of the found folders, whose
// total grows as it goes.
const char* ScanUnit(const RecoveryContext& ctx, uint32_t total) {
    if (total == ctx.mftRecordCount) return "records read";
    if (total == ctx.volume.clusterCount) return "clusters read";
    return "";
}

uint64_t FoundItems(const RecoveryContext& ctx) {
    const size_t nodes = ctx.itemTree.liveNodes();
    return nodes > 2 ? nodes - 2 : 0;  // not the root and "Lost"
}

}  // namespace

std::string TerminalFrontend::progressText(uint32_t done, uint32_t total) const {
    const double ratio = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    const int percent = static_cast<int>(ratio * 100.0);
    const RecoveryContext& ctx = *ctx_;
    switch (phase_) {
        case Phase::Scan:
            if (*ScanUnit(ctx, total) == '\0')
                return Format("Scanning: %u files checked, %lu items found", done, FoundItems(ctx));
            return Format("Scanning: %u of %u %s, %lu items found  %d%%", done, total,
                          ScanUnit(ctx, total), FoundItems(ctx), percent);
        case Phase::Search: {
            // The search reports sectors, halved on very large disks: scale
            // the disk's size by the ratio instead.
            const uint64_t size = ctx.deviceHandle ? ctx.deviceHandle->sizeBytes() : 0;
            const double read = ratio * static_cast<double>(size);
            const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
            std::string text =
                Format("Searching: %s of %s read", MountedDriveSizeText(uint64_t(read)).c_str(),
                       MountedDriveSizeText(size).c_str());
            if (seconds >= 1.0 && read > 0) {
                const double speed = read / seconds;
                text += Format(", %s/s, %s left", MountedDriveSizeText(uint64_t(speed)).c_str(),
                               DurationText((static_cast<double>(size) - read) / speed).c_str());
            }
            return text + Format("  %d%%", percent);
        }
        case Phase::DeepScan:
            return Format("Deep scan: %d%% of the unclaimed clusters read, %lu items found",
                          percent, FoundItems(ctx));
        case Phase::Save: {
            // Files and folders are saved one by one; the root is not one of them.
            const uint64_t folders = ctx.tickedFolderCount > 0 ? ctx.tickedFolderCount - 1 : 0;
            const uint64_t items = uint64_t{ctx.tickedFileCount} + folders;
            const uint64_t saved = std::min<uint64_t>(ctx.savedItemCount, items);
            return Format("Saving: %lu of %lu files and folders  %d%%", saved, items,
                          items ? static_cast<int>(saved * 100 / items) : 100);
        }
    }
    return "";
}

void TerminalFrontend::progress(uint32_t done, uint32_t total) {
    if (!showProgress_ || total == 0 || !ctx_) return;
    const auto now = Clock::now();
    if (now - lastDrawn_ < kRedrawEvery) return;
    lastDrawn_ = now;
    std::fprintf(stderr, "\r%s\033[K", progressText(done, total).c_str());
    std::fflush(stderr);
    lineShown_ = true;
}

void TerminalFrontend::finishProgress() {
    if (lineShown_) std::fputs("\r\033[K", stderr);
    lineShown_ = false;
    lastDrawn_ = {};  // the next progress draws the line again at once
}

void TerminalFrontend::saveTarget(uint32_t) {}

namespace {

// The GUI's wording of a box, said as a command line says it.
std::string TerminalText(const std::string& text, const std::string& caption) {
    if (text == kOpenFailedText) return "rekovo-cli: the drive could not be opened for reading";
    // The archive's box names the file, the archive and why.
    if (caption == "Error!") return "rekovo-cli: " + text;
    return caption + ": " + text;
}

}  // namespace

Answer TerminalFrontend::message(const std::string& text, const std::string& caption, Icon,
                                 Buttons buttons) {
    finishProgress();
    // A box may name a found file: its controls are not for the terminal.
    const std::string line = EscapedText(TerminalText(text, caption), NameEscaping::Message);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (buttons != Buttons::YesNo) return Answer::Ok;
    return AskYesNo(ctx_);
}

void TerminalFrontend::saveReport(const SaveReport& report) {
    finishProgress();
    PrintSaveReport(report, stderr);
}

namespace {

// A line typed on the terminal; false at its end or when Ctrl-C asked the
// operation to stop while the question waited.
bool ReadLine(std::string& line, const RecoveryContext* ctx) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    for (;;) {
        if (ctx && !ctx->running()) {
            std::fputc('\n', stderr);
            return false;
        }
        if (std::cin.rdbuf()->in_avail() > 0 || poll(&input, 1, 100) > 0) break;
    }
    return static_cast<bool>(std::getline(std::cin, line));
}

}  // namespace

Answer AskYesNo(const RecoveryContext* ctx) {
    if (!isatty(STDIN_FILENO)) return Answer::Yes;
    for (;;) {
        std::fputs("[y]es or [n]o? ", stderr);
        std::string choice;
        if (!ReadLine(choice, ctx)) return Answer::Yes;
        if (choice == "y") return Answer::Yes;
        if (choice == "n") return Answer::No;
    }
}

namespace {

// The name edit's rules: at most kNewNameMaxChars, a forbidden last
// character removed with the error text; "" when nothing is left.
std::string EditedName(const std::string& typed) {
    std::u16string name = Utf8ToUtf16(typed).substr(0, kNewNameMaxChars);
    if (!name.empty() && IsForbiddenNameEnd(name.back())) {
        std::fprintf(stderr, "Error: %s\n", kForbiddenCharsText);
        name.pop_back();
    }
    return Utf16ToUtf8(name);
}

RenameAnswer AskOnTerminal(const std::string& conflictName, const RecoveryContext* ctx) {
    using Kind = RenameAnswer::Kind;
    for (;;) {
        std::fprintf(stderr, "Rename: %s\n%s\n[r]ename, r[e]name all, [s]kip, skip [a]ll? ",
                     EscapedText(conflictName, NameEscaping::Listed).c_str(), kRenameReasonText);
        std::string choice;
        if (!ReadLine(choice, ctx)) return {};
        if (choice == "s") return {Kind::Skip, ""};
        if (choice == "a") return {Kind::SkipAll, ""};
        if (choice == "e") return {Kind::RenameAll, ""};
        if (choice != "r") continue;
        std::fputs("New Name: ", stderr);
        std::string typed;
        if (!ReadLine(typed, ctx)) return {};
        std::string name = EditedName(typed);
        if (!name.empty()) return {Kind::Rename, CompleteNewName(conflictName, name)};
    }
}

}  // namespace

RenameAnswer TerminalFrontend::askNewName(const std::string& conflictName, int) {
    finishProgress();
    switch (policy_) {
        case CollisionPolicy::Skip:
            return {RenameAnswer::Kind::SkipAll, ""};
        case CollisionPolicy::Rename:
            return {RenameAnswer::Kind::RenameAll, ""};
        case CollisionPolicy::Ask:
            break;
    }
    if (!isatty(STDIN_FILENO)) return {};
    return AskOnTerminal(conflictName, ctx_);
}

void TerminalFrontend::status(const std::string& text) {
    finishProgress();
    std::fprintf(stderr, "%s\n", EscapedText(text, NameEscaping::Message).c_str());
}

}  // namespace rekovo::cli
