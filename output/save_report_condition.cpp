/*
 * Adds an item to the report's notGood list when its condition is neither None nor Good.
 */
#include "output/save_report_condition.h"

#include "engine/condition/deleted_file_check.h"
#include "engine/item_node.h"
#include "output/save_report.h"

namespace rekovo {

void NoteCondition(const RecoveryContext& ctx, SaveReport& report, const ItemNode& item) {
    const FileCondition condition = item.condition();
    if (condition == FileCondition::None || condition == FileCondition::Good) return;
    SaveReport::NotGood note{FoundPath(item), condition};
    // Without a cluster record the note is still added, with both counts left at 0.
    if (const ClusterUse* use = ClusterUseOf(ctx, item)) {
        note.clustersInUse = use->inUse;
        note.clusters = use->total;
    }
    report.notGood.push_back(note);
}

}  // namespace rekovo
