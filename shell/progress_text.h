#pragma once
// The numbers the progress windows show, kept apart from the widgets so they
// can be checked on their own.

#include <cstdint>

#include <QString>

namespace rekovo {

// done / total × 100, truncated, both unsigned. A total of 0 counts as
// nothing done yet.
uint32_t ProgressPercent(uint32_t done, uint32_t total);

// What a bar of 0–100 shows for a percentage: never more than 100.
uint32_t ShownPercent(uint32_t percent);

// "%u%%".
QString PercentText(uint32_t percent);

// "%02u:%02u:%02u" of hours (wrapping at 24), minutes and seconds.
QString ElapsedText(int64_t seconds);

}  // namespace rekovo
