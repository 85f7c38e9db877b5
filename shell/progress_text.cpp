/*
 * Turns raw counts and seconds into display numbers and text, using arithmetic alone and no state.
 */
#include "shell/progress_text.h"

namespace rekovo {

uint32_t ProgressPercent(uint32_t done, uint32_t total) {
    if (total == 0) return 0;
    // Passes 100 when done exceeds total: 3 of 2 gives 150, which ShownPercent caps.
    return static_cast<uint32_t>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

uint32_t ShownPercent(uint32_t percent) {
    return percent > 100 ? 100 : percent;
}

QString PercentText(uint32_t percent) {
    return QString::asprintf("%u%%", percent);
}

QString ElapsedText(int64_t seconds) {
    const uint64_t s = seconds > 0 ? static_cast<uint64_t>(seconds) : 0;
    // 90061 seconds is 25 hours, so it shows 01:01:01.
    return QString::asprintf("%02u:%02u:%02u", static_cast<unsigned>(s / 3600 % 24),
                             static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60));
}

}  // namespace rekovo
