#include "cli/terminal_frontend.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/save_report_printer.h"
#include "engine/utf8.h"
#include "output/new_name.h"

namespace rekovo::cli {

TerminalFrontend::TerminalFrontend() : showProgress_(isatty(STDERR_FILENO) != 0) {}

TerminalFrontend::~TerminalFrontend() { finishProgress(); }

void TerminalFrontend::progress(uint32_t done, uint32_t total) {
    if (!showProgress_ || total == 0) return;
    double ratio = static_cast<double>(done) / static_cast<double>(total) * 100.0;
    int percent = ratio > 100.0 ? 100 : static_cast<int>(ratio);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    constexpr int kWidth = 40;
    int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                 kWidth - filled, "", percent);
    std::fflush(stderr);
}

void TerminalFrontend::finishProgress() {
    if (lastPercent_ >= 0) std::fputc('\n', stderr);
    lastPercent_ = -1;
}

void TerminalFrontend::saveTarget(uint32_t) {}

Answer TerminalFrontend::message(const std::string& text, const std::string& caption, Icon,
                                 Buttons buttons) {
    finishProgress();
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    if (buttons != Buttons::YesNo) return Answer::Ok;
    return AskYesNo();
}

void TerminalFrontend::saveReport(const SaveReport& report) {
    finishProgress();
    PrintSaveReport(report, stderr);
}

namespace {

bool ReadLine(std::string& line) { return static_cast<bool>(std::getline(std::cin, line)); }

}  // namespace

Answer AskYesNo() {
    if (!isatty(STDIN_FILENO)) return Answer::Yes;
    for (;;) {
        std::fputs("[y]es or [n]o? ", stderr);
        std::string choice;
        if (!ReadLine(choice)) return Answer::Yes;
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

RenameAnswer AskOnTerminal(const std::string& conflictName) {
    using Kind = RenameAnswer::Kind;
    for (;;) {
        std::fprintf(stderr, "Rename: %s\n%s\n[r]ename, r[e]name all, [s]kip, skip [a]ll? ",
                     conflictName.c_str(), kRenameReasonText);
        std::string choice;
        if (!ReadLine(choice)) return {};
        if (choice == "s") return {Kind::Skip, ""};
        if (choice == "a") return {Kind::SkipAll, ""};
        if (choice == "e") return {Kind::RenameAll, ""};
        if (choice != "r") continue;
        std::fputs("New Name: ", stderr);
        std::string typed;
        if (!ReadLine(typed)) return {};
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
    return AskOnTerminal(conflictName);
}

void TerminalFrontend::status(const std::string& text) {
    finishProgress();
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace rekovo::cli
