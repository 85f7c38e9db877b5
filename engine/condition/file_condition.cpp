/*
 * Grades a deleted file from its cluster counts and names the grade for display.
 */
#include "engine/condition/file_condition.h"

namespace rekovo {

FileCondition ConditionOf(const ClusterUse& use) {
    // Tested before the total, so a file with no clusters to check is good, not overwritten.
    if (use.inUse == 0) return FileCondition::Good;
    if (use.inUse >= use.total || use.firstInUse) return FileCondition::Overwritten;
    return FileCondition::PartlyOverwritten;
}

const char* ConditionText(FileCondition condition) {
    switch (condition) {
        case FileCondition::Good:
            return "good";
        case FileCondition::PartlyOverwritten:
            return "partly overwritten";
        case FileCondition::Overwritten:
            return "overwritten";
        case FileCondition::Unknown:
            return "unknown";
        case FileCondition::None:
            break;
    }
    // Reached for None, and for a value outside the enumeration.
    return "";
}

}  // namespace rekovo
