#pragma once
// How much of a deleted file's content is still its own: its clusters
// checked against the volume's allocation as it is now.

#include <cstdint>

namespace rekovo {

// None: not checked (existing items and folders). New values go at the end.
enum class FileCondition : uint8_t { None, Good, PartlyOverwritten, Overwritten, Unknown };

// Of the clusters a deleted file would be read from, how many the volume
// now gives to something else.
struct ClusterUse {
    uint64_t inUse = 0;
    uint64_t total = 0;
    bool firstInUse = false;
};

// Good when none is in use; overwritten when all are, or the first one is
// (the file's start belongs to another file); partly overwritten otherwise.
FileCondition ConditionOf(const ClusterUse& use);

// "good", "partly overwritten", "overwritten", "unknown"; "" for None.
const char* ConditionText(FileCondition condition);

}  // namespace rekovo
