#pragma once
// What one save did, handed to the front end once at its end: what was
// saved, what the collision policy left out, what was not saved and why, and
// which files hold less than their found content.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/condition/file_condition.h"

namespace rekovo {

struct ItemNode;

struct SaveReport {
    // An item (with everything below it, for a folder) that is not in the
    // destination.
    struct NotSaved {
        std::string path;    // found path from the volume root, as listed (FoundPath)
        std::string reason;  // for the user
    };
    // A file that is in the destination but lacks some of its content.
    struct Incomplete {
        std::string path;
        uint64_t size = 0;             // the found size
        uint64_t writtenBytes = 0;     // below size: cut short
        uint64_t unreadableBytes = 0;  // written as zeros: the source could not be read there
    };
    // A name too long for the destination, saved shortened.
    struct Shortened {
        std::string path;
        std::string savedName;
    };

    // An item saved under another name than its own because that name was
    // taken in the destination.
    struct Renamed {
        std::string path;
        std::string takenName;  // the name that was taken
        std::string savedName;
        // The name was taken by a file of another size, kept as it is (a
        // file an earlier save left cut short, or another file).
        bool differingFile = false;
        uint64_t existingBytes = 0;
        uint64_t size = 0;  // the found size
    };
    // A saved deleted file whose clusters, some or all, now belong to other
    // files (or could not be checked): its content may be theirs.
    struct NotGood {
        std::string path;
        FileCondition condition = FileCondition::Unknown;
        uint64_t clustersInUse = 0;
        uint64_t clusters = 0;
    };

    std::string destination;
    uint32_t filesSaved = 0;  // complete files
    uint32_t foldersSaved = 0;
    uint64_t bytesSaved = 0;
    std::vector<std::string> leftOut;  // skipped by the collision policy, as chosen
    std::vector<NotSaved> notSaved;
    std::vector<Incomplete> incomplete;
    std::vector<Shortened> shortened;
    std::vector<Renamed> renamed;
    std::vector<NotGood> notGood;

    // Nothing missing: every item is saved or was left out as chosen.
    bool complete() const { return notSaved.empty() && incomplete.empty(); }
};

// The item's path from the volume root, as the command line lists it: each
// name escaped (engine/name_escape.h), so that the path is unambiguous and
// safe on a terminal. Windows show it through DisplayPath.
std::string FoundPath(const ItemNode& item);

}  // namespace rekovo
