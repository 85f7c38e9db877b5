#pragma once
// Names from folder indexes: the entries left in index slack name deleted
// files. During the scan each folder record gives its slack entries and each
// nameless deleted file is noted; after it, a nameless file takes the name
// and folder of an entry with its record number and sequence, and an entry
// whose record now holds another file becomes an item of its own that has
// nothing to save.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/ntfs/index_entry.h"

namespace rekovo {

struct ItemNode;
struct RecoveryContext;
class ReadHints;

// What the scan saw of one record of the $MFT: whether it checked, and then
// its in-use flag and sequence.
struct RecordState {
    uint16_t sequence = 0;
    bool checked = false;
    bool inUse = false;
};

// Slack entries packed for the pass after the scan: the fields and the
// name's units side by side, one block per folder. An entry with a string of
// its own costs about three times as much, and a volume of a million files
// has hundreds of thousands of them. Folder entries are left out: the pass
// names files only.
// One packed entry as the pass after the scan reads it: its fields, and its
// name copied out only when an entry gives something (most give nothing).
struct PackedIndexEntry {
    uint32_t record = 0;
    uint32_t parent = 0;
    uint64_t size = 0;
    uint64_t creationTime = 0;
    uint64_t modificationTime = 0;
    uint16_t sequence = 0;
    uint16_t nameUnits = 0;
    const uint8_t* nameBytes = nullptr;  // nameUnits units, in the packed block

    std::u16string name() const;
};

class PackedIndexEntries {
public:
    // Takes over `packed` (as PackIndexEntry makes it), its entries after
    // those added before. Taken, not copied: a worker packs a folder's
    // entries ahead of the join, and a copy would hold the slack of every
    // folder in flight twice.
    void append(std::vector<uint8_t>&& packed);
    // Calls f(const PackedIndexEntry&) for each entry in the order added,
    // until f returns false; the entry given is valid for that call only.
    template <class F>
    void forEach(F f) const;

private:
    static void Unpack(const uint8_t*& at, PackedIndexEntry& e);
    std::vector<std::vector<uint8_t>> blocks_;
};

// Packs `e` onto `out` unless it is a folder's entry.
void PackIndexEntry(const IndexEntry& e, std::vector<uint8_t>& out);

template <class F>
void PackedIndexEntries::forEach(F f) const {
    PackedIndexEntry e;
    for (const std::vector<uint8_t>& block : blocks_) {
        const uint8_t* at = block.data();
        const uint8_t* end = at + block.size();
        while (at < end) {
            Unpack(at, e);
            if (!f(e)) return;
        }
    }
}

struct IndexNames {
    PackedIndexEntries entries;
    // Every record of the $MFT by number, so that an entry's record is judged
    // without reading it again.
    std::vector<RecordState> records;
    // Deleted files found without a name, by record number, with the
    // sequence number their record has now.
    struct Nameless {
        ItemNode* node;
        uint16_t sequence;
    };
    std::map<uint32_t, Nameless> nameless;
};

// How the INDX blocks of a folder are read: with recovery (a read that
// cannot be recovered ends the scan, after telling the user), or plainly, as
// a worker thread does, handing a failed read back to the scan thread.
enum class SlackReads { Recovering, Plain };

// Packs onto `out` the slack entries of the folder record's index root and
// of the INDX blocks of its index allocation (read from the volume, in one
// pass). False when a plain read failed: `out` is then as it was.
bool GatherIndexSlack(RecoveryContext& ctx, const uint8_t* record, size_t size, SlackReads reads,
                      std::vector<uint8_t>& out);

// Tells the device which clusters GatherIndexSlack will read for the folder
// record, so that the INDX blocks of many folders, scattered over the
// volume, are read side by side rather than one after another.
void HintIndexSlack(const RecoveryContext& ctx, const uint8_t* record, size_t size,
                    ReadHints& hints);

// Whether a record whose sequence is `record` can be the one an entry made
// with `entry` points to: the same, or one further (freeing a record counts
// its sequence on, past 0).
bool SequenceFollows(uint16_t entry, uint16_t record);

// Names the nameless files and lists the files whose records were reused.
void ApplyIndexNames(RecoveryContext& ctx, IndexNames& names);

}  // namespace rekovo
