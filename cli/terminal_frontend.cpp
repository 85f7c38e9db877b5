#include "cli/terminal_frontend.h"

#include <unistd.h>

#include <cstdio>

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
    return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

RenameAnswer TerminalFrontend::askNewName(const std::string&, int) { return {}; }

void TerminalFrontend::status(const std::string& text) {
    finishProgress();
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace rekovo::cli
