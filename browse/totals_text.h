#pragma once
// The six totals lines of the results browser.

#include <cstdint>
#include <string>

namespace rekovo {

struct RecoveryContext;

struct TotalsLines {
    std::string totalFiles;
    std::string totalFolders;
    std::string totalData;
    std::string tickedFiles;
    std::string tickedFolders;
    std::string tickedData;
};

// " [1.00 MB]": the unit is chosen on the exact byte count, the number is
// then rounded to two decimals.
std::string TotalsSizeText(uint64_t bytes);

// Counts are printed in full: they are 64-bit.
TotalsLines TotalsText(const RecoveryContext& ctx);

}  // namespace rekovo
